// "read", "write" and "diff": the batches of the parameter exchange between
// the modem and the station's parameter table, and set files beside them.
#include "cli/modemcommand.h"
#include "cli/outcome.h"
#include "cli/rowfiles.h"
#include "core/modeltable.h"
#include "core/textutil.h"
#include "params/compare.h"
#include "params/setfile.h"

#include <QIODevice>
#include <QTimer>

namespace z7::cli {

namespace {
// The batches and the file a command works with.
class ParameterCommand : public ModemCommand
{
public:
    using ModemCommand::ModemCommand;

protected:
    bool stopJob() override
    {
        if (!m_station.exchange.isRunning())
            return false;
        m_station.exchange.stop(QStringLiteral("interrupted"));
        return true;
    }

    // Reads the command's file into m_fileRows; false (and the command ends
    // with 5) when it cannot be read.
    bool loadFile()
    {
        RowsRead read = readRowsFile(m_line.arguments.value(0), m_station.settings().setSeed);
        if (!read.error.isEmpty()) {
            finish(ExitCode::File, boxLines(read.error));
            return false;
        }
        m_fileRows = std::move(read.rows);
        return true;
    }

    QList<ParameterRow> m_fileRows;

    // "read parameters" into the station's table, then `then` when it read everything.
    void readModem(std::function<void()> then)
    {
        runBatch(QStringLiteral("read"), [this] { m_station.exchange.readParameters(); },
                 [this, then = std::move(then)] {
                     if (batchSucceeded(QStringLiteral("READ PARAMETERS: "), QStringLiteral(" values read")))
                         then();
                     else
                         finishFailed(QStringLiteral("read"));
                 });
    }

    // "write parameters" of `rows`; the store question is answered by --store.
    void writeModem(const QList<ParameterRow> &rows)
    {
        m_station.table.setRows(rows);
        runBatch(QStringLiteral("write"), [this] { m_station.exchange.writeParameters(); }, [this] {
            if (!batchSucceeded(QStringLiteral("WRITE PARAMETERS: "), QStringLiteral("done"))) {
                finishFailed(QStringLiteral("write"));
                return;
            }
            if (m_station.dialogs.missingFlags().contains(QStringLiteral("--store")))
                m_console.message(QStringLiteral("the settings were written but not stored: they hold until the modem "
                                                 "restarts; --store stores them (SAP)"));
            finish(ExitCode::Done);
        });
    }

    // The commands a write of `rows` sends, one a line.
    QByteArray writeList(const QList<ParameterRow> &rows)
    {
        m_station.table.setRows(rows);
        QString text;
        for (const QString &command : m_station.exchange.buildWriteList())
            text += escapedForDisplay(command) + u'\n';
        return text.toUtf8();
    }

private:
    void runBatch(const QString &job, const std::function<void()> &startBatch, std::function<void()> ended)
    {
        if (!beginJob())
            return;
        m_view = m_console.watch(m_station.batchProgress, {QString(), QStringLiteral("cmd"), nullptr});
        m_ended = std::move(ended);
        m_connection = connect(&m_station.exchange, &ParameterExchange::finished, this, [this] {
            disconnect(m_connection);
            m_view.reset();
            // The next batch starts once this one's end path has unwound.
            QTimer::singleShot(0, this, [this] {
                const auto next = std::exchange(m_ended, nullptr);
                if (!isFinished())
                    next();
            });
        });
        startBatch();
        if (!m_station.exchange.isRunning() && m_ended) {
            disconnect(m_connection);
            m_view.reset();
            m_ended = nullptr;
            finishFailed(job);
        }
    }

    // The batch ran to its end line without a refusal, a time-out or a stop.
    bool batchSucceeded(const QString &job, const QString &endLine) const
    {
        const JobEvidence &evidence = m_station.evidence();
        const CommandListEngine &engine = m_station.engine;
        return !evidence.notDetected && !evidence.stopRequested && !evidence.linkDropped && !engine.aborted()
               && !engine.hadError() && !engine.hadBadArgument() && hasEvent(evidence, job, endLine);
    }

    std::unique_ptr<ProgressView> m_view;
    std::function<void()> m_ended;
    QMetaObject::Connection m_connection;
};

// How read writes its rows: --format, else by --out's extension, else a table.
RowFormat readFormat(const CommandLine &line)
{
    if (line.format)
        return *line.format;
    if (line.out.isEmpty())
        return RowFormat::Table;
    switch (rowsFileKind(line.out)) {
    case RowsFileKind::Json: return RowFormat::Json;
    case RowsFileKind::Csv: return RowFormat::Csv;
    case RowsFileKind::Set: break;
    }
    return modelOfSetFileName(line.out) || line.out.endsWith(QStringLiteral(".set"), Qt::CaseInsensitive)
               ? RowFormat::Set
               : RowFormat::Table;
}

class ReadCommand : public ParameterCommand
{
public:
    using ParameterCommand::ParameterCommand;

protected:
    void run() override
    {
        m_format = readFormat(m_line);
        if (m_format == RowFormat::Set && m_line.out.isEmpty() && !m_outputName && m_console.outIsTerminal()) {
            finish(ExitCode::Usage, QStringLiteral("read: a set file is not for the terminal; give --out FILE"));
            return;
        }
        readModem([this] { output(); });
    }

private:
    void output()
    {
        const QList<ParameterRow> &rows = m_station.table.rows();
        const TModemData &modem = m_station.link.ModemData;
        const ModelInfo *model = modelOfType(modem.bytKvtTyp);
        QByteArray bytes;
        QString extension;
        switch (m_format) {
        case RowFormat::Table:
            bytes = rowsTable(rows);
            extension = QStringLiteral("txt");
            break;
        case RowFormat::Json:
            bytes = rowsJson(rows, model);
            extension = QStringLiteral("json");
            break;
        case RowFormat::Csv:
            bytes = rowsCsv(rows);
            extension = QStringLiteral("csv");
            break;
        case RowFormat::Set:
            if (const QString refusal = setFileRefusal(rows); !refusal.isEmpty()) {
                finish(ExitCode::File, QStringLiteral("read: ") + refusal);
                return;
            }
            bytes = KeyStream(m_station.settings().setSeed).scramble(setFileText(rows));
            extension = setFileKind(modem.bytKvtTyp).extension.mid(1);
            break;
        }
        const QString file = m_outputName ? m_outputName(modem, extension) : m_line.out;
        if (writeResult(bytes, file))
            finish(ExitCode::Done);
    }

    RowFormat m_format = RowFormat::Table;
};

class WriteCommand : public ParameterCommand
{
public:
    using ParameterCommand::ParameterCommand;

protected:
    void run() override
    {
        if (!loadFile())
            return;
        if (!m_line.onlyChanged) {
            send(m_fileRows);
            return;
        }
        readModem([this] { sendChanged(); });
    }

private:
    void sendChanged()
    {
        QList<ParameterRow> changed;
        const auto compared = compareParameters(m_station.table.rows(), m_fileRows, m_station.descriptions().index);
        for (const ComparedRow &row : compared) {
            if (row.comparison == Comparison::Differs)
                changed.append({row.submenu, row.command, QStringLiteral("opt"), *row.fileValue});
            else if (row.comparison == Comparison::OnlyInFile)
                m_console.message(QStringLiteral("not sent: %1 is only in the file, the modem did not report it")
                                      .arg(escapedForDisplay(rowKey(row.submenu, row.command))));
        }
        if (changed.isEmpty()) {
            m_console.message(QStringLiteral("nothing to write: the modem holds the file's settings"));
            finish(ExitCode::Done);
            return;
        }
        send(changed);
    }

    void send(const QList<ParameterRow> &rows)
    {
        if (m_line.dryRun) {
            if (writeResult(writeList(rows), QString()))
                finish(ExitCode::Done);
            return;
        }
        writeModem(rows);
    }
};

class DiffCommand : public ParameterCommand
{
public:
    using ParameterCommand::ParameterCommand;

protected:
    void run() override
    {
        if (!loadFile())
            return;
        readModem([this] {
            const auto compared =
                compareParameters(m_station.table.rows(), m_fileRows, m_station.descriptions().index);
            const bool match = settingsMatch(compared);
            if (writeResult(m_line.json ? comparisonJson(compared, match) : comparisonTable(compared), QString()))
                finish(match ? ExitCode::Done : ExitCode::Refused);
        });
    }
};
} // namespace

std::unique_ptr<ModemCommand> createRead(ModemStation &station, const CommandLine &line, Console &console)
{
    return std::make_unique<ReadCommand>(station, line, console);
}

std::unique_ptr<ModemCommand> createWrite(ModemStation &station, const CommandLine &line, Console &console)
{
    return std::make_unique<WriteCommand>(station, line, console);
}

std::unique_ptr<ModemCommand> createDiff(ModemStation &station, const CommandLine &line, Console &console)
{
    return std::make_unique<DiffCommand>(station, line, console);
}

} // namespace z7::cli

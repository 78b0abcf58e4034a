// "read", "write" and "diff": the batches of the parameter exchange between
// the modem and the station's parameter table, and set files beside them.
#include "cli/modemcommand.h"
#include "cli/outcome.h"
#include "cli/rowfiles.h"
#include "core/modeltable.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "params/compare.h"
#include "params/rowcheck.h"
#include "params/setfile.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace z7::cli {

namespace {
// The batches and the file a command works with.
class ParameterCommand : public ModemCommand
{
public:
    using ModemCommand::ModemCommand;

protected:
    // Reads the command's file into m_fileRows; false (and the command ends
    // with 5) when it cannot be read.
    bool loadFile()
    {
        // value(0) gives an empty name instead of failing when the command has no argument.
        RowsRead read = readRowsFile(m_line.arguments.value(0), modem().setup().setSeed);
        if (!read.error.isEmpty()) {
            finish(ExitCode::File, boxLines(read.error));
            return false;
        }
        m_fileRows = std::move(read.rows);
        m_fileModel = read.model;
        return true;
    }

    // Filled by loadFile() and left whole afterwards; a write of changed rows builds its own list.
    QList<ParameterRow> m_fileRows;
    const ModelInfo *m_fileModel = nullptr;   // when the file names one

    // "read parameters" into the modem's table, then `then` when it read everything.
    void readModem(std::function<void()> then)
    {
        // m_view and m_connection serve one job at a time, so the read must release both before
        // writeModem() fills them again.
        beginJob();
        ParameterExchange &exchange = modem().exchange();
        m_view = m_console.watch(modem().batchProgress(), {QString(), QStringLiteral("cmd"), nullptr});
        m_connection = connect(&exchange, &ParameterExchange::finished, this, [this, then = std::move(then)](const JobResult &result) {
            disconnect(m_connection);
            // Destroying the view ends an open progress line, so a message that follows starts on
            // a line of its own.
            m_view.reset();
            if (!result.isDone()) {
                finishWith(result);
                return;
            }
            // The next job starts once this one's end path has unwound.
            QTimer::singleShot(0, this, [this, then] {
                // The command can end while the timer waits, and a finished command must not start
                // another job.
                if (!isFinished())
                    then();
            });
        });
        // Started only after the connection is made, so a result that comes at once is not missed.
        exchange.readParameters();
    }

    // "write parameters" of `rows` with the window's policies: the backup
    // first (unless --no-backup), the model check, the row check; the store
    // question is answered by --store.
    void writeModem(const QList<ParameterRow> &rows)
    {
        beginJob();
        ParameterActions &actions = modem().parameters();
        // Set on each write, to on or off, so the state of an earlier write does not carry over.
        // The flag can only switch the backup off: with backup off in the setup, leaving out
        // --no-backup does not switch it on.
        actions.backup().setEnabled(modem().setup().backup && !m_line.noBackup);
        if (m_line.noBackup)
            m_console.message(QStringLiteral("write: no backup of the modem's settings (--no-backup)"));
        m_view = m_console.watch(modem().batchProgress(), {QString(), QStringLiteral("cmd"), nullptr});
        m_connection = connect(&actions, &ParameterActions::writeFinished, this, [this](const JobResult &result) {
            disconnect(m_connection);
            m_view.reset();
            written(result);
        });
        // The type 0 says that the file names no model, the same meaning dryRun() gives it.
        actions.writeRows(rows, m_fileModel ? m_fileModel->type : 0);
    }

private:
    // For a write, result.file is the backup's name. The JSON comes before the test for success,
    // so a failed write is reported in it too.
    void written(const JobResult &result)
    {
        if (!result.file.isEmpty())
            m_console.message(QStringLiteral("backup: %1").arg(result.file));
        QJsonObject json = resultJson(result);
        json.insert(QStringLiteral("backup"), result.file.isEmpty() ? QJsonValue() : QJsonValue(result.file));
        if (m_line.json && !writeResult(QJsonDocument(json).toJson(), QString()))
            return;
        if (!result.isDone()) {
            finishWith(result);
            return;
        }
        // The hint needs both conditions: settings left unstored for another reason than the
        // missing flag would make the advice to add --store wrong. The exit code is Done either
        // way.
        if (!result.stored && m_station.dialogs.lackedFlagFor(Question::StoreSettings))
            m_console.message(QStringLiteral("the settings were written but not stored: they hold until the modem "
                                             "restarts; --store stores them (SAP)"));
        finish(ExitCode::Done);
    }

    std::unique_ptr<ProgressView> m_view;
    QMetaObject::Connection m_connection;
};

// How read writes its rows: --format, else by --out's extension, else a table.
RowFormat readFormat(const CommandLine &line)
{
    // An explicit format beats the extension: csv with --out a.json writes CSV into a.json.
    if (line.format)
        return *line.format;
    if (line.out.isEmpty())
        return RowFormat::Table;
    switch (rowsFileKind(line.out)) {
    case RowsFileKind::Json: return RowFormat::Json;
    case RowsFileKind::Csv: return RowFormat::Csv;
    // This kind alone does not settle the format. The name must also be one that
    // modelOfSetFileName() knows or end in ".set" in upper or lower case; otherwise the rows are
    // written as a table.
    case RowsFileKind::Set: break;
    }
    return modelOfSetFileName(line.out) || line.out.endsWith(QStringLiteral(".set"), Qt::CaseInsensitive)
               ? RowFormat::Set
               : RowFormat::Table;
}

// Settles the format before the modem is asked, reads the parameters into the modem's table, and
// turns that table into bytes in output().
class ReadCommand : public ParameterCommand
{
public:
    using ParameterCommand::ParameterCommand;

protected:
    void run() override
    {
        m_format = readFormat(m_line);
        // All four conditions must hold. A set file may still go to standard output when that is
        // redirected, or to a name made by m_outputName.
        if (m_format == RowFormat::Set && m_line.out.isEmpty() && !m_outputName && m_console.outIsTerminal()) {
            finish(ExitCode::Usage, QStringLiteral("read: a set file is not for the terminal; give --out FILE"));
            return;
        }
        readModem([this] { output(); });
    }

private:
    void output()
    {
        const QList<ParameterRow> &rows = modem().table().rows();
        const TModemData &modem = this->modem().record();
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
            // Asked before any bytes are made, so rows that a set file cannot hold leave no output
            // behind.
            if (const QString refusal = setFileRefusal(rows); !refusal.isEmpty()) {
                finish(ExitCode::File, QStringLiteral("read: ") + refusal);
                return;
            }
            // loadFile() hands the same seed to readRowsFile(), so a set file written here is read
            // back with an unchanged setSeed.
            bytes = KeyStream(this->modem().setup().setSeed).scramble(setFileText(rows));
            // Drops the first character so that the extension has the dotless form of "txt" and
            // "csv" above.
            extension = setFileKind(modem.bytKvtTyp).extension.mid(1);
            break;
        }
        // m_outputName, when set, takes precedence over --out and gets the modem's record to build
        // the name from.
        const QString file = m_outputName ? m_outputName(modem, extension) : m_line.out;
        if (writeResult(bytes, file))
            finish(ExitCode::Done);
    }

    RowFormat m_format = RowFormat::Table;
};

// Sends the whole file, or with --only-changed reads the modem first and sends just the rows that
// differ. Both ways end in send(), where --dry-run turns the write into a listing.
class WriteCommand : public ParameterCommand
{
public:
    using ParameterCommand::ParameterCommand;

protected:
    void run() override
    {
        if (!loadFile())
            return;
        // A file of a known model is checked whole before the link opens.
        if (m_fileModel && !rowsPass(m_fileModel->type))
            return;
        // A file without a model gets here unchecked; its rows are checked later, by the write
        // itself or by dryRun().
        if (!m_line.onlyChanged) {
            send(m_fileRows);
            return;
        }
        readModem([this] {
            // A file that names its model passed the check before the read. Otherwise the type is
            // known only now, from the modem's record. rowsPass() ends the command itself when it
            // returns false.
            if (m_fileModel || rowsPass(modem().record().bytKvtTyp))
                sendChanged();
        });
    }

private:
    // The row check of the whole file for `modelType`: a bad row refuses it
    // (exit 1, each bad row named); rows the model has not are told.
    bool rowsPass(quint8 modelType)
    {
        // The skipped rows are told even when the check then refuses the file, so the user sees
        // both in one run.
        m_check = checkRows(m_station.descriptions().index, modelType, m_fileRows);
        for (const QString &line : m_check.skippedLines())
            m_console.message(QStringLiteral("not sent: ") + escapedForDisplay(line));
        if (!m_check.refused())
            return true;
        finish(ExitCode::Refused, QStringLiteral("write refused, nothing was sent: ") + boxLines(m_check.refusalText()));
        return false;
    }

    // Takes the file's value for each row that differs: if the modem holds 5 and the file 7, the
    // row goes out with 7. A row only in the file is named and left out, and other results are
    // passed over silently.
    void sendChanged()
    {
        QList<ParameterRow> changed;
        const auto compared = compareParameters(modem().table().rows(), m_fileRows, m_station.descriptions().index);
        for (const ComparedRow &row : compared) {
            if (row.comparison == Comparison::Differs)
                changed.append({row.submenu, row.command, QStringLiteral("opt"), *row.fileValue});
            else if (row.comparison == Comparison::OnlyInFile)
                m_console.message(QStringLiteral("not sent: %1 is only in the file, the modem did not report it")
                                      .arg(escapedForDisplay(rowKey(row.submenu, row.command))));
        }
        // Ends before send(), so neither a write job nor its backup starts for an empty list.
        if (changed.isEmpty()) {
            m_console.message(QStringLiteral("nothing to write: the modem holds the file's settings"));
            finish(ExitCode::Done);
            return;
        }
        send(changed);
    }

    // The one way to writeModem() in this class; a new path that sends rows must pass here to
    // honour --dry-run.
    void send(const QList<ParameterRow> &rows)
    {
        if (m_line.dryRun) {
            dryRun(rows);
            return;
        }
        writeModem(rows);
    }

    // Exactly the bytes that would go, one command a line, control bytes
    // made visible; the model of the file or of the modem read.
    void dryRun(const QList<ParameterRow> &rows)
    {
        // The modem's record stands in when the file names no model; a type of 0 means neither
        // gave one, and without a type the rows cannot be checked.
        const quint8 modelType = m_fileModel ? m_fileModel->type : modem().record().bytKvtTyp;
        if (modelType == 0) {
            finish(ExitCode::Usage, QStringLiteral("write --dry-run: the file names no model (a set file's extension, "
                                                   "JSON's \"model\"); add --only-changed to ask the modem"));
            return;
        }
        // Checked again for exactly these rows, because m_check covers the whole file and its
        // commands would include the unchanged ones.
        const RowCheck check = checkRows(m_station.descriptions().index, modelType, rows);
        if (check.refused()) {
            finish(ExitCode::Refused, QStringLiteral("write refused, nothing was sent: ") + boxLines(check.refusalText()));
            return;
        }
        QString text;
        for (const QByteArray &command : check.commands)
            text += escapedForDisplay(fromModem(command)) + u'\n';
        if (writeResult(text.toUtf8(), QString()))
            finish(ExitCode::Done);
    }

    RowCheck m_check;
};

// Loads the file before the modem is read, so an unreadable file ends the command without a job.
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
                compareParameters(modem().table().rows(), m_fileRows, m_station.descriptions().index);
            const bool match = settingsMatch(compared);
            // The exit code carries the answer: Done when the settings match, Refused when they
            // differ. It is given only once the comparison has been written.
            if (writeResult(m_line.json ? comparisonJson(compared, match) : comparisonTable(compared), QString()))
                finish(match ? ExitCode::Done : ExitCode::Refused);
        });
    }
};
} // namespace

// The command classes are local to this file, so these three functions are how other code gets
// one.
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

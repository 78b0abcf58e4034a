/*
 * Stands between the operator's read and write requests and the exchange that carries them out.
 * Both public writes meet in one private function, which checks the rows, has a backup made and
 * only then, in the backup's callback, starts the exchange. That callback sets m_writing and
 * m_backupFile, and the exchange's finished signal uses them up to report the write. The last read
 * settings are remembered when a read completes and forgotten before a write or firmware update
 * can make them stale.
 */
#include "params/parameteractions.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modeltable.h"
#include "link/modemlink.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "params/rowcheck.h"
#include "params/setfilestore.h"

#include <QSet>

namespace z7 {

namespace {
// An unlisted type gives a null model, so the text falls back instead of reading a name through
// it.
QString modelName(quint8 type)
{
    const ModelInfo *model = modelOfType(type);
    return model ? QLatin1String(model->name) : QStringLiteral("unknown model");
}
} // namespace

// The last read, the fetch and the backup are each built from the one before, so their order of
// declaration in the class must stay as it is.
ParameterActions::ParameterActions(ParameterTable &table, ParameterExchange &exchange, SetFileStore &files,
                                   const ParameterDescriptions &descriptions, const ModemServices &modem, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_exchange(exchange)
    , m_files(files)
    , m_descriptions(descriptions)
    , m_modem(modem)
    , m_lastRead(modem.link)
    , m_fetch(descriptions, modem, m_lastRead)
    , m_backup(m_fetch, modem.record, modem.eventLog, modem.dialogs, files.backupFolder(), files.seed())
{
    // Only rows that yield a setting command can be marked as changed. The writeTaken handler
    // derives commands the same way, so marks are set and removed by one rule.
    m_table.setMarkable([this](const ParameterRow &row) { return settingCommand(m_descriptions.index, row).has_value(); });
    connect(&m_exchange, &ParameterExchange::readCompleted, this, [this] { m_lastRead.remember(m_table.rows()); });
    connect(&m_exchange, &ParameterExchange::finished, this, [this](const JobResult &result) {
        // The exchange also finishes jobs not started as a write here, which this test ignores.
        // The flag is cleared before the signal goes out, so a slot that starts another write does
        // not have its flag wiped.
        if (!std::exchange(m_writing, false))
            return;
        JobResult written = result;
        written.file = std::exchange(m_backupFile, QString());
        emit writeFinished(written);
    });
    connect(&m_exchange, &ParameterExchange::writeTaken, this, [this](const QStringList &commands) {
        // Rows are matched by their command rather than by position, so a row whose command the
        // modem did not take keeps its mark.
        const QSet<QString> taken(commands.cbegin(), commands.cend());
        m_table.markWritten([this, &taken](const ParameterRow &row) {
            const std::optional<QString> command = settingCommand(m_descriptions.index, row);
            return command && taken.contains(*command);
        });
    });
}

QString ParameterActions::unwrittenText() const
{
    const int changed = m_table.changedCount();
    if (changed == 0)
        return {};
    return changed == 1 ? QStringLiteral("1 changed parameter is not written to the modem.")
                        : QStringLiteral("%1 changed parameters are not written to the modem.").arg(changed);
}

// With 3 changes and "Close the link" the box reads "3 changed parameters are not written to the
// modem." and then "Close the link and leave them unwritten?". With no changes the box is never
// opened.
bool ParameterActions::mayLeaveUnwritten(const QString &closing)
{
    const QString unwritten = unwrittenText();
    return unwritten.isEmpty()
           || m_modem.dialogs.confirmBox(unwritten
                                         + QStringLiteral("\n\r%1 and leave %2 unwritten?")
                                               .arg(closing, m_table.changedCount() == 1 ? QStringLiteral("it")
                                                                                        : QStringLiteral("them")));
}

void ParameterActions::readParameters()
{
    const QString unwritten = unwrittenText();
    if (unwritten.isEmpty()) {
        m_exchange.readParameters();
        return;
    }
    // The read starts from the answer's callback, not from this call; on "no" the table stays
    // untouched.
    m_modem.dialogs.ask(Question::DropUnwrittenChanges,
                        unwritten + QStringLiteral("\n\rRead the modem's parameters and drop the changes?"),
                        [this](bool yes) {
                            if (yes)
                                m_exchange.readParameters();
                        });
}

// An empty Refusal means the rows may go. Model 0 stands for rows of no known model and is let
// through, as there is nothing to compare.
Refusal ParameterActions::modelRefusal(quint8 rowsModel) const
{
    const quint8 modem = m_modem.record.bytKvtTyp;
    if (rowsModel == 0 || rowsModel == modem)
        return {};
    return {JobCause::WrongModel,
            QStringLiteral("These parameters are for a %1, but the connected modem is a %2. Nothing was written.")
                .arg(modelName(rowsModel), modelName(modem))};
}

void ParameterActions::writeParameters()
{
    // No rows means the whole table, which the exchange then takes by itself.
    write(std::nullopt, m_table.modelType());
}

void ParameterActions::writeRows(const QList<ParameterRow> &rows, quint8 model)
{
    write(rows, model);
}

// The backup first (it passes the gate and checks the model too), then the
// write as a job of its own.
void ParameterActions::write(std::optional<QList<ParameterRow>> rows, quint8 model)
{
    // Rows of a known model are checked before anything reaches the modem,
    // the backup's read included; the write checks them again against the
    // modem it finds.
    if (model != 0) {
        const RowCheck rowCheck = checkRows(m_descriptions.index, model, rows ? *rows : m_table.rows());
        // No job has started at this point, so the finished handler will not report anything; the
        // log entry, the box and writeFinished all have to come from here.
        if (rowCheck.refused()) {
            const JobResult refused = JobResult::ended(QStringLiteral("WRITE PARAMETERS"), JobOutcome::Refused,
                                                       JobCause::BadInput, rowCheck.refusalText());
            m_modem.eventLog.addEventError(refused.job + QStringLiteral(": ") + refused.reason);
            m_modem.dialogs.show(Dialogs::Box::Error, refused.reason);
            emit writeFinished(refused);
            return;
        }
    }
    // One check serves both the backup and the write, and it looks at the modem's record each time
    // it is called.
    auto check = [this, model] { return modelRefusal(model); };
    m_backup.backUp(QStringLiteral("the write"), check, [this, rows = std::move(rows), check](const JobResult &backup) {
        if (!backup.isDone()) {
            JobResult refused = backup;
            refused.job = QStringLiteral("WRITE PARAMETERS");
            // A failed backup becomes a refused write, because the write itself was never tried.
            if (refused.outcome == JobOutcome::Done || refused.outcome == JobOutcome::Failed)
                refused.outcome = JobOutcome::Refused;
            // The wrong-model text already says that nothing was written, so it is passed on
            // without the backup wording around it.
            if (refused.cause != JobCause::WrongModel)
                refused.reason = QStringLiteral("no backup could be made (%1), so nothing was written").arg(backup.reason);
            emit writeFinished(refused);
            return;
        }
        // Forgotten before the write starts, because even a write that stops halfway may have
        // changed settings.
        m_lastRead.forget();
        m_exchange.setWriteCheck(check);
        // Flag and file are set before the exchange is called, so that a finished signal sent from
        // within that call is still recognised as this write's.
        m_writing = true;
        m_backupFile = backup.file;
        if (rows)
            m_exchange.writeParameters(*rows);
        else
            m_exchange.writeParameters();
    });
}

void ParameterActions::backUpBeforeFirmwareUpdate(std::function<void(const JobResult &)> then)
{
    // No model check is passed, since no rows are to be written. The callback runs `then` on
    // failure too, and on success drops the remembered settings first.
    m_backup.backUp(QStringLiteral("the firmware update"), nullptr, [this, then = std::move(then)](const JobResult &backup) {
        if (backup.isDone())
            m_lastRead.forget();
        then(backup);
    });
}

} // namespace z7

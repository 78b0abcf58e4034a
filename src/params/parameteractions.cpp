#include "params/parameteractions.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modeltable.h"
#include "link/modemlink.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "params/setfilestore.h"

#include <QSet>

namespace z7 {

namespace {
QString modelName(quint8 type)
{
    const ModelInfo *model = modelOfType(type);
    return model ? QLatin1String(model->name) : QStringLiteral("unknown model");
}
} // namespace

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
    , m_backup(m_fetch, modem.link, modem.eventLog, modem.dialogs, files.backupFolder(), files.seed())
{
    m_table.setMarkable([this](const ParameterRow &row) { return settingCommand(m_descriptions.index, row).has_value(); });
    connect(&m_exchange, &ParameterExchange::readCompleted, this, [this] { m_lastRead.remember(m_table.rows()); });
    connect(&m_exchange, &ParameterExchange::writeTaken, this, [this](const QStringList &commands) {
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
    m_modem.dialogs.ask(unwritten + QStringLiteral("\n\rRead the modem's parameters and drop the changes?"),
                        [this](bool yes) {
                            if (yes)
                                m_exchange.readParameters();
                        });
}

QString ParameterActions::modelRefusal(quint8 rowsModel) const
{
    const quint8 modem = m_modem.link.ModemData.bytKvtTyp;
    if (rowsModel == 0 || rowsModel == modem)
        return {};
    return QStringLiteral("These parameters are for a %1, but the connected modem is a %2. Nothing was written.")
        .arg(modelName(rowsModel), modelName(modem));
}

void ParameterActions::writeParameters()
{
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
    auto check = [this, model] { return modelRefusal(model); };
    m_backup.backUp(QStringLiteral("the write"), check, [this, rows = std::move(rows), check](bool go) {
        if (!go)
            return;
        m_lastRead.forget();
        m_exchange.setWriteCheck(check);
        if (rows)
            m_exchange.writeParameters(*rows);
        else
            m_exchange.writeParameters();
    });
}

void ParameterActions::backUpBeforeFirmwareUpdate(std::function<void(bool go)> then)
{
    m_backup.backUp(QStringLiteral("the firmware update"), nullptr, [this, then = std::move(then)](bool go) {
        if (go)
            m_lastRead.forget();
        then(go);
    });
}

} // namespace z7

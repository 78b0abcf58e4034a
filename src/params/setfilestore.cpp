/*
 * Runs the operator's save and load of the parameter table as a chain of checks, each of which
 * ends the job early. A cancelled dialog ends it silently, while a refused table or a bad file
 * goes to both the event log and an error box. Loading separates choosing from applying:
 * chooseSetFile reads the file and settles its model without touching the table, and load then
 * puts rows and model into it. The normal load and the backup load differ only in the folder where
 * the dialog starts.
 */
#include "params/setfilestore.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modeltable.h"
#include "link/modemlink.h"
#include "modemcmd/modemdata.h"
#include "params/parametertable.h"
#include "params/setfile.h"

#include <QFileInfo>

namespace z7 {

namespace {
QString modelName(quint8 type)
{
    const ModelInfo *model = modelOfType(type);
    return model ? QLatin1String(model->name) : QStringLiteral("unknown model");
}

// Every kind of set file, for a load without a modem.
SetFileKind anySetFile()
{
    // The suffixes carry their own dot, so only the asterisk is put before them. The returned
    // extension stays empty because no single model is known here.
    QStringList patterns;
    for (const ModelInfo &model : allModels()) {
        if (model.setFileSuffix)
            patterns.append(u'*' + QLatin1String(model.setFileSuffix));
    }
    patterns.append(QStringLiteral("*.set"));
    return {QStringLiteral("Setting files|") + patterns.join(u' '), QString()};
}
} // namespace

// The table, link, record, dialogs and log are kept as references and must outlive this object.
// The settings folder must end in a slash, because backupFolder() appends "backup/" to it
// directly.
SetFileStore::SetFileStore(ParameterTable &table, const ModemLink &link, const TModemData &record, Dialogs &dialogs,
                           EventLog &eventLog, QString settingsFolder, quint64 seed, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_link(link)
    , m_record(record)
    , m_dialogs(dialogs)
    , m_eventLog(eventLog)
    , m_folder(std::move(settingsFolder))
    , m_seed(seed)
{
}

quint8 SetFileStore::modelOfSetFile(const QString &fileName)
{
    // QFileInfo returns the part after the last dot without that dot, so it is put back to match
    // the table's suffixes. If two models had the same suffix, the first in allModels() would be
    // returned.
    const QString suffix = u'.' + QFileInfo(fileName).suffix();
    for (const ModelInfo &model : allModels()) {
        if (model.setFileSuffix && suffix.compare(QLatin1String(model.setFileSuffix), Qt::CaseInsensitive) == 0)
            return model.type;
    }
    return 0;
}

quint8 SetFileStore::connectedModel() const
{
    // The record's type counts only while the link is open. An unknown type, or a model without a
    // set-file suffix, gives 0 just as a closed link does.
    const ModelInfo *model = m_link.isModemOpen() ? modelOfType(m_record.bytKvtTyp) : nullptr;
    return model && model->setFileSuffix ? model->type : 0;
}

void SetFileStore::saveParameters()
{
    if (m_table.rows().isEmpty())
        return;
    // Checked before the dialog opens, so the operator isn't asked for a name for rows that can't
    // be saved.
    if (const QString refusal = setFileRefusal(m_table.rows()); !refusal.isEmpty()) {
        m_eventLog.addEventError(QStringLiteral("SAVE PARAMETERS: ") + refusal);
        m_dialogs.errorBox(refusal);
        return;
    }
    // A table model of 0 means none is set; the type in the modem record then picks the filter and
    // extension.
    const SetFileKind kind = setFileKind(m_table.modelType() != 0 ? m_table.modelType() : m_record.bytKvtTyp);
    const QString name = m_dialogs.saveFileName({m_folder, kind.filter, kind.extension, QString()});
    if (name.isEmpty())
        return;
    const QString error = saveSetFile(m_table.rows(), name, m_seed);
    if (!error.isEmpty()) {
        m_eventLog.addEventError(QStringLiteral("SAVE PARAMETERS: ") + error);
        m_dialogs.errorBox(error);
        return;
    }
    m_eventLog.addEventInfo(QStringLiteral("SAVE PARAMETERS: %1 rows to %2").arg(m_table.rowCount()).arg(name));
}

void SetFileStore::loadParameters()
{
    load(m_folder);
}

void SetFileStore::loadBackup()
{
    load(backupFolder());
}

std::optional<SetFileStore::ChosenSet> SetFileStore::chooseSetFile(const QString &folder, const QString &job,
                                                                    bool withModel)
{
    // Read once before the dialog, so the filter and the fallback model below agree even if the
    // connection changes while the dialog is open.
    const quint8 connected = connectedModel();
    const SetFileKind kind = connected != 0 ? setFileKind(connected) : anySetFile();
    const QString name = m_dialogs.openFileName({folder, kind.filter, kind.extension, QString()});
    if (name.isEmpty())
        return std::nullopt;
    SetFileLoad loaded = loadSetFile(name, m_seed);
    if (!loaded.error.isEmpty()) {
        m_eventLog.addEventError(job + QStringLiteral(": ") + loaded.error);
        m_dialogs.errorBox(loaded.error);
        return std::nullopt;
    }
    // The suffix wins over the connected modem, even when the two differ. Without withModel, a
    // model of 0 is passed on to the caller; with it, 0 remains only if the operator made no valid
    // choice, and the load is dropped.
    quint8 model = modelOfSetFile(name);
    if (model == 0 && withModel)
        model = connected != 0 ? connected : pickModel(name);
    if (model == 0 && withModel)
        return std::nullopt;
    return ChosenSet{name, std::move(loaded.rows), model};
}

void SetFileStore::load(const QString &folder)
{
    const std::optional<ChosenSet> chosen = chooseSetFile(folder, QStringLiteral("LOAD PARAMETERS"), true);
    if (!chosen)
        return;
    // The model name and file name go in through one arg() call, so a "%1" inside the model name
    // or file name isn't taken for a placeholder.
    m_eventLog.addEventInfo(QStringLiteral("LOAD PARAMETERS: %1 rows for the %2 from %3")
                                .arg(chosen->rows.size())
                                .arg(modelName(chosen->model), chosen->fileName));
    // Rows and model type both change between the two signals. A return added between them would
    // leave the receivers frozen.
    emit tableFrozen(true);
    m_table.loadRows(chosen->rows);
    m_table.setModelType(chosen->model);
    emit tableFrozen(false);
}

// A file that does not say its model, loaded with no modem connected.
quint8 SetFileStore::pickModel(const QString &fileName)
{
    // Both lists are filled under the same condition, so the index picked among the names also
    // finds the type: choice 1 gives types.at(1). An index outside the list gives 0.
    QList<quint8> types;
    QStringList names;
    for (const ModelInfo &model : allModels()) {
        if (model.setFileSuffix) {
            types.append(model.type);
            names.append(QLatin1String(model.name));
        }
    }
    const int chosen = m_dialogs.choiceBox(
        QStringLiteral("No modem is connected and %1 does not say which modem it is for.\n\rWhich modem are these parameters for?")
            .arg(QFileInfo(fileName).fileName()),
        names);
    return chosen >= 0 && chosen < types.size() ? types.at(chosen) : 0;
}

} // namespace z7

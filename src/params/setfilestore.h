#pragma once

#include "params/parametertable.h"

#include <QObject>
#include <QString>

#include <optional>

namespace z7 {

class Dialogs;
class EventLog;
class ModemLink;
struct TModemData;

// "save parameters" and "load parameters": the whole table to and from a
// scrambled set file, starting in settings/ (or in settings/backup/ for
// "load backup..."). A loaded table belongs to the model the file's suffix
// names; a file that names none belongs to the connected modem's model or,
// with no modem connected, to the model the operator picks. Saving uses the
// table's model, so a set prepared without a modem saves as it loaded.
class SetFileStore : public QObject
{
    Q_OBJECT
public:
    SetFileStore(ParameterTable &table, const ModemLink &link, const TModemData &record, Dialogs &dialogs,
                 EventLog &eventLog, QString settingsFolder, quint64 seed, QObject *parent = nullptr);

    quint64 seed() const { return m_seed; }
    const QString &folder() const { return m_folder; }
    QString backupFolder() const { return m_folder + QStringLiteral("backup/"); }
    void saveParameters();   // mbtnSaveParaClick
    void loadParameters();   // mbtnLoadParaClick; the table changes only when the file is good
    void loadBackup();       // the same, from the backup folder

    // The model of a set file by its suffix; 0 when it names none.
    static quint8 modelOfSetFile(const QString &fileName);

    struct ChosenSet
    {
        QString fileName;
        QList<ParameterRow> rows;
        quint8 model = 0;   // 0: the file does not say, and nobody was asked
    };
    // Asks for a set file in `folder` and reads it; nothing when the
    // operator cancels or the file is bad (then the operator has been told,
    // and the event log names `job`). With `withModel`, a file that does not
    // say its model belongs to the connected modem's or the one the
    // operator picks.
    std::optional<ChosenSet> chooseSetFile(const QString &folder, const QString &job, bool withModel);

signals:
    void tableFrozen(bool frozen);

private:
    void load(const QString &folder);
    quint8 connectedModel() const;   // the identified modem's, when it has set files
    quint8 pickModel(const QString &fileName);

    ParameterTable &m_table;
    const ModemLink &m_link;
    const TModemData &m_record;
    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    QString m_folder;
    quint64 m_seed;
};

} // namespace z7

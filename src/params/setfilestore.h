#pragma once

#include <QObject>
#include <QString>

namespace z7 {

class Dialogs;
class EventLog;
class ModemLink;
class ParameterTable;

// "save parameters" and "load parameters": the whole table to and from a
// scrambled set file of the connected model, starting in settings/.
class SetFileStore : public QObject
{
    Q_OBJECT
public:
    SetFileStore(ParameterTable &table, const ModemLink &link, Dialogs &dialogs, EventLog &eventLog,
                 QString settingsFolder, quint64 seed, QObject *parent = nullptr);

    quint64 seed() const { return m_seed; }
    void saveParameters();   // mbtnSaveParaClick
    void loadParameters();   // mbtnLoadParaClick; the table changes only when the file is good

signals:
    void tableFrozen(bool frozen);

private:
    ParameterTable &m_table;
    const ModemLink &m_link;
    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    QString m_folder;
    quint64 m_seed;
};

} // namespace z7

#pragma once

#include <QObject>
#include <QString>

namespace z7 {

class Dialogs;
class EventLog;
class ModemIdentifier;
class ModemLink;

enum TStateFirmUpd : quint8 {
    sufGo,
    sufUpdCmd,
    sufUpdAckTx,
    sufReadFlashInfo,
    sufChkDate,
    sufIniFileTrans,
    sufAckFileTrans,
    sufAbort,
    sufEnd
};

// "update firmware": checks the image against the modem and transfers it
// into the modem's flash, sector by sector, on a 25 ms tick, holding the
// modem conversation for the whole run. The firmware page shows what it
// reports.
class FirmwareUpdate : public QObject
{
    Q_OBJECT
public:
    static constexpr int tickMs = 25;

    FirmwareUpdate(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, EventLog &eventLog,
                   QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    // mbtnUpdateClick with the image file field's text: takes the modem
    // conversation, passes the gate, checks the image and starts the
    // transfer. False when it did not start (the operator has been told why).
    bool startUpdate(const QString &imageFile);
    bool isRunning() const;
    TStateFirmUpd state() const { return stateFirmUpd; }

signals:
    void statusChanged(const QString &status);       // lblHttpStatus
    void progressTextChanged(const QString &text);   // lblHttpSpeed
    void progressRangeChanged(int maximum);          // pbarHttp: 0 .. maximum
    void progressChanged(int position);              // pbarHttp
    void finished();                                 // sufEnd has run

private:
    ModemLink &m_link;
    ModemIdentifier &m_identifier;
    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    TStateFirmUpd stateFirmUpd = sufEnd;
};

} // namespace z7

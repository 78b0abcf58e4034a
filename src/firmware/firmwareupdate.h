#pragma once

#include "firmware/imagecheck.h"
#include "firmware/packeddate.h"
#include "modemcmd/answerwait.h"

#include <QDate>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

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
    // What a serial line at 115200 baud 8N1 carries in a second. A sector's
    // ACK can only come once the sector has crossed such a line, so the wait
    // for it grows by the sector's time on the line.
    static constexpr int lineBytesPerSecond = 11520;
    // The modem's loader gives up after 5 s without a byte from us; a date
    // question answered later than this would find it gone.
    static constexpr int defaultLoaderPatienceMs = 4500;
    // The sector count goes out in two bytes.
    static constexpr qint64 maxSectors = 65535;

    FirmwareUpdate(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, EventLog &eventLog,
                   QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    // mbtnUpdateClick with the image file field's text: takes the modem
    // conversation, passes the gate, checks the image and starts the
    // transfer. False when it did not start (the operator has been told why).
    bool startUpdate(const QString &imageFile);
    bool isRunning() const { return m_running; }
    TStateFirmUpd state() const { return stateFirmUpd; }

    // The one way to change the state: stores it and shows its status text.
    void setFirmUpdState(TStateFirmUpd state);
    static QString statusText(TStateFirmUpd state);
    // "Byte %d of %d / Sector %d of %d".
    static QString progressText(qint64 bytesDone, qint64 bytes, qint64 sectorsDone, qint64 sectors);

    // One tick of the timer (timUpdate).
    void tick();
    QTimer &timer() { return timUpdate; }
    const AnswerWait &answerWait() const { return m_wait; }
    // Ticks to wait for the ACK of one sector.
    static int sectorWaitTicks(int sectorSize);

    qint64 fileSize() const { return intFirmFileSize; }
    qint64 fileSectors() const { return intFirmFileSectors; }
    qint64 bytesDone() const { return intFirmFileDone; }
    qint64 sectorsDone() const { return intFirmFileSectorsDone; }
    QDate fileDate() const { return tdtFile; }
    QDate flashDate() const { return tdtFlash; }
    bool imageOpen() const { return m_image.isOpen(); }

    // How long a date question may stay open before the loader is taken for gone.
    void setLoaderPatienceMs(int milliseconds) { m_loaderPatienceMs = milliseconds; }

signals:
    void statusChanged(const QString &status);       // lblHttpStatus
    void progressTextChanged(const QString &text);   // lblHttpSpeed
    void progressRangeChanged(int maximum);          // pbarHttp: 0 .. maximum
    void progressChanged(int position);              // pbarHttp
    void finished();                                 // sufEnd has run

private:
    bool checkFirmFileAndStart(const QString &fileName);
    void decodeFlashInfo(const QByteArray &answer);
    void act(TStateFirmUpd state);
    void readFlashInfo();
    void checkDate();
    void initFileTransfer();
    void sectorStep();
    void showProgress();
    void timedOut();
    void abortWith(const QString &reason, const QString &errorBox = QString());
    void endUpdate();
    void linkStateChanged(bool open);
    QString howFar() const;

    ModemLink &m_link;
    ModemIdentifier &m_identifier;
    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    QTimer timUpdate;
    TStateFirmUpd stateFirmUpd = sufEnd;
    AnswerWait m_wait;

    FirmwareImage m_image;   // fsFirmFile
    qint64 intFirmFileSize = 0;
    qint64 intFirmFileSectors = 0;
    qint64 intFirmFileDone = 0;
    qint64 intFirmFileSectorsDone = 0;
    QDate tdtFile = zeroDate();
    QDate tdtFlash = zeroDate();
    QByteArray m_sector;

    bool m_running = false;
    bool m_linkLost = false;
    bool m_transferStarted = false;
    bool m_waitedBehindLineEnds = false;
    QString m_abortReason;
    QElapsedTimer m_loaderSilence;   // since the last byte the loader got from us before a question
    QElapsedTimer m_transferClock;   // since the sector count went out
    int m_loaderPatienceMs = defaultLoaderPatienceMs;
};

} // namespace z7

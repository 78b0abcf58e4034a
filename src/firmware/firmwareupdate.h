#pragma once

#include "core/progress.h"
#include "firmware/imagecheck.h"
#include "firmware/packeddate.h"
#include "firmware/updateresult.h"
#include "link/session.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

namespace z7 {

class ClockTimer;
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

// "update firmware": checks the image against the modem and its flash and
// transfers it into the flash, sector by sector, holding the modem
// conversation from the gate to the end path. Each sector goes out as soon
// as the ACK of the one before has come and the line has stayed quiet for
// a moment; the 25 ms tick of its session counts the time-outs. Its
// progress (status, "Byte %d of %d / Sector %d of %d", the bar), the image
// and flash it works on and how it ended are what the FIRMWARE page shows.
class FirmwareUpdate : public QObject, private SessionMachine
{
    Q_OBJECT
public:
    static constexpr int tickMs = 25;
    // What a serial line at 115200 baud 8N1 carries in a second. A sector's
    // ACK can only come once the sector has crossed such a line, so the wait
    // for it grows by the sector's time on the line.
    static constexpr int lineBytesPerSecond = 11520;
    // The modem's loader gives up after 5 s without a byte from us. A date
    // question answered later than this is taken up by starting the loader
    // again: the sector count only ever goes to a loader that waits for it.
    static constexpr int defaultLoaderPatienceMs = 4500;
    // How long the line must stay quiet after a sector's ACK before the
    // next sector goes out: a second byte behind the ACK is still seen.
    static constexpr int ackGuardMs = 2;
    // The sector count goes out in two bytes.
    static constexpr qint64 maxSectors = 65535;

    FirmwareUpdate(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, EventLog &eventLog,
                   QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    // mbtnUpdateClick with the image file field's text: takes the modem
    // conversation and starts (the gate and the image check come first).
    // False when another job holds the modem (the operator has been told).
    bool startUpdate(const QString &imageFile);
    bool isRunning() const { return m_session != nullptr; }
    // Ends a running update through its abort path (NAK to the loader).
    void stop(const QString &reason);
    TStateFirmUpd state() const { return stateFirmUpd; }

    // The one way to change the state: stores it and shows its status text.
    void setFirmUpdState(TStateFirmUpd state);
    static QString statusText(TStateFirmUpd state);
    // "Byte %d of %d / Sector %d of %d".
    static QString progressText(qint64 bytesDone, qint64 bytes, qint64 sectorsDone, qint64 sectors);
    // Ticks to wait for the ACK of one sector.
    static int sectorWaitTicks(int sectorSize);

    JobProgress &progress() { return m_progress; }
    const JobProgress &progress() const { return m_progress; }
    ModemSession *session() const { return m_session; }
    qint64 fileSize() const { return intFirmFileSize; }
    qint64 fileSectors() const { return intFirmFileSectors; }
    qint64 bytesDone() const { return intFirmFileDone; }
    qint64 sectorsDone() const { return intFirmFileSectorsDone; }
    QDate fileDate() const { return tdtFile; }
    QDate flashDate() const { return tdtFlash; }
    bool imageOpen() const { return m_image.isOpen(); }

    // How the last update ended; outcome None while one runs (and before the first).
    const UpdateResult &result() const { return m_result; }
    // The image and the flash of the running (or last) update, once known:
    // sizes, dates, the flash's maker and device.
    const QString &imageInfo() const { return m_imageInfo; }
    const QString &flashInfo() const { return m_flashInfo; }

    // How long a date question may stay open before the loader is taken for gone.
    void setLoaderPatienceMs(int milliseconds) { m_loaderPatienceMs = milliseconds; }

signals:
    void infoChanged();     // imageInfo() or flashInfo()
    void resultChanged();   // cleared as an update starts, set as it ends
    void finished();        // sufEnd has run; result() tells how it ended

private:
    void act() override;
    void timedOut() override;
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return stateFirmUpd == sufEnd; }

    bool checkFirmFile(const QString &fileName);
    void decodeFlashInfo(const QByteArray &answer);
    void readFlashInfo();
    bool flashFits();
    void askAboutDates();
    void askAboutDate();
    void datesAccepted();
    void restartLoader(qint64 silenceMs);
    void initFileTransfer();
    void answerArrived();
    void ackGuardPassed();
    void sectorStep();
    void showProgress();
    void fail(UpdateOutcome outcome, const QString &reason);
    void abortWith(UpdateOutcome outcome, const QString &reason);
    void endUpdate();
    void reportResult();
    QString howFar() const;

    ModemLink &m_link;
    ModemIdentifier &m_identifier;
    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    JobProgress m_progress;
    ModemSession *m_session = nullptr;
    TStateFirmUpd stateFirmUpd = sufEnd;

    FirmwareImage m_image;   // fsFirmFile
    QString m_imageFile;
    qint64 intFirmFileSize = 0;
    qint64 intFirmFileSectors = 0;
    qint64 intFirmFileDone = 0;
    qint64 intFirmFileSectorsDone = 0;
    QDate tdtFile = zeroDate();
    QDate tdtFlash = zeroDate();
    QByteArray m_sector;

    bool m_ran = false;   // the gate and the image check were passed
    bool m_transferStarted = false;
    bool m_waitedBehindLineEnds = false;
    bool m_asking = false;
    bool m_asked = false;
    bool m_loaderSpoke = false;        // the loader said something while a question was open
    bool m_restarting = false;         // the loader was ended after a late answer; the prompt is awaited
    bool m_datesAnswered = false;      // the operator went on for the flash in m_answeredFlash
    QByteArray m_answeredFlash;
    UpdateOutcome m_failure = UpdateOutcome::None;
    QString m_abortReason;
    bool m_failureBoxShown = false;    // a refusal before the loader started had its own box
    qint64 m_loaderSilenceStart = 0;   // the last byte the loader got from us before a question
    qint64 m_transferStart = 0;        // when the sector count went out
    int m_loaderPatienceMs = defaultLoaderPatienceMs;
    std::unique_ptr<ClockTimer> m_ackGuard;

    UpdateResult m_result;
    QString m_imageInfo;
    QString m_flashInfo;
};

} // namespace z7

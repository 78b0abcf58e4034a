#pragma once

#include "core/progress.h"
#include "firmware/imagecheck.h"
#include "firmware/packeddate.h"
#include "firmware/updatedates.h"
#include "firmware/updateresult.h"
#include "firmware/updatetransfer.h"
#include "link/session.h"
#include "modemcmd/modemjob.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

namespace z7 {

class Dialogs;
class EventLog;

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
// conversation from the gate to the end path. It starts the loader and
// reads the flash; the date questions (DateQuestions) and the transfer
// (SectorTransfer) are parts of their own, whose actions it runs in their
// states and which tell it what comes next. The 25 ms tick of its session
// counts the time-outs. Its progress (status, "Byte %d of %d / Sector %d
// of %d", the bar), the image and flash it works on and how it ended are
// what the FIRMWARE page shows.
class FirmwareUpdate : public ModemJob, private SessionMachine
{
    Q_OBJECT
public:
    static constexpr int tickMs = 25;
    // The parts' timing, under the names the rest of the program knows.
    static constexpr int lineBytesPerSecond = SectorTransfer::lineBytesPerSecond;
    static constexpr int defaultLoaderPatienceMs = DateQuestions::defaultLoaderPatienceMs;
    static constexpr int ackGuardMs = SectorTransfer::ackGuardMs;
    // The sector count goes out in two bytes.
    static constexpr qint64 maxSectors = 65535;

    explicit FirmwareUpdate(JobEntry &entry, QObject *parent = nullptr);
    ~FirmwareUpdate() override;

    // What a run does once the flash information is read: go on into the
    // date questions and the transfer, or only compare the dates and leave
    // the loader (NAK) with none of the image sent.
    enum class Run { Flash, CheckDates };

    // mbtnUpdateClick with the image file field's text: takes the modem
    // conversation and starts (the gate and the image check come first).
    // False when another job holds the modem (the operator has been told).
    bool startUpdate(const QString &imageFile, Run run = Run::Flash);
    // The flash's date as the loader told it; none when its stamp is no date.
    std::optional<QDate> knownFlashDate() const;
    TStateFirmUpd state() const { return stateFirmUpd; }

    // The one way to change the state: stores it and shows its status text.
    void setFirmUpdState(TStateFirmUpd state);
    static QString statusText(TStateFirmUpd state);
    // "Byte %d of %d / Sector %d of %d".
    static QString progressText(qint64 bytesDone, qint64 bytes, qint64 sectorsDone, qint64 sectors)
    {
        return SectorTransfer::progressText(bytesDone, bytes, sectorsDone, sectors);
    }
    // Ticks to wait for the ACK of one sector.
    static int sectorWaitTicks(int sectorSize) { return SectorTransfer::sectorWaitTicks(sectorSize, tickMs); }

    JobProgress &progress() { return m_progress; }
    const JobProgress &progress() const { return m_progress; }
    qint64 fileSize() const { return intFirmFileSize; }
    qint64 fileSectors() const { return intFirmFileSectors; }
    qint64 bytesDone() const { return m_transfer.bytesDone(); }
    qint64 sectorsDone() const { return m_transfer.sectorsDone(); }
    QDate fileDate() const { return tdtFile; }
    QDate flashDate() const { return tdtFlash; }
    bool imageOpen() const { return m_image.isOpen(); }

    // How the last update ended, as the FIRMWARE page shows it; outcome None
    // while one runs (and before the first).
    const UpdateResult &updateResult() const { return m_result; }
    // The image and the flash of the running (or last) update, once known:
    // sizes, dates, the flash's maker and device.
    const QString &imageInfo() const { return m_imageInfo; }
    const QString &flashInfo() const { return m_flashInfo; }

    // How long a date question may stay open before the loader is taken for gone.
    void setLoaderPatienceMs(int milliseconds) { m_dates.setLoaderPatienceMs(milliseconds); }

signals:
    void infoChanged();     // imageInfo() or flashInfo()
    void resultChanged();   // cleared as an update starts, set as it ends

protected:
    void begin() override;
    void report(const JobResult &result) override;

private:
    // The gate and the image check: awaited, refused (with a box of its
    // own), passed.
    enum class Gate { Waiting, Refused, Passed };
    // Within sufReadFlashInfo: the flash information awaited, or awaited
    // once more behind the line end of the loader's greeting.
    enum class FlashRead { Awaited, BehindLineEnds };

    void act() override;
    void timedOut() override;
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return stateFirmUpd == sufEnd; }

    bool checkFirmFile(const QString &fileName);
    void decodeFlashInfo(const QByteArray &answer);
    void readFlashInfo();
    bool flashFits();
    DateQuestions::Facts dateFacts() const;
    void follow(const UpdateStep &step);
    void fail(UpdateOutcome outcome, const QString &reason, JobCause cause = JobCause::None);
    void abortWith(UpdateOutcome outcome, const QString &reason, JobCause cause = JobCause::None);
    void endUpdate();
    void reportResult();
    JobResult jobResult() const;
    QString howFar() const;

    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    TModemData &m_record;
    JobProgress m_progress;
    TStateFirmUpd stateFirmUpd = sufEnd;

    Run m_run = Run::Flash;
    FirmwareImage m_image;   // fsFirmFile
    QString m_imageFile;
    qint64 intFirmFileSize = 0;
    qint64 intFirmFileSectors = 0;
    QDate tdtFile = zeroDate();
    QDate tdtFlash = zeroDate();

    Gate m_gate = Gate::Waiting;
    FlashRead m_flashRead = FlashRead::Awaited;
    UpdateOutcome m_failure = UpdateOutcome::None;
    JobCause m_cause = JobCause::None;   // why, for the job's result
    QString m_abortReason;
    qint64 m_loaderSilenceStart = 0;   // the last byte the loader got from us before a question
    DateQuestions m_dates;
    SectorTransfer m_transfer;

    UpdateResult m_result;
    QString m_imageInfo;
    QString m_flashInfo;
};

} // namespace z7

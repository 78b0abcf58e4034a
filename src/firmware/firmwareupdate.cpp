#include "firmware/firmwareupdate.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "firmware/flashinfo.h"
#include "firmware/loadertext.h"
#include "link/modemlink.h"
#include "modemcmd/identification.h"

#include <algorithm>

namespace z7 {

namespace {
using loader::ack;
using loader::hexText;
using loader::nak;
using loader::secondsText;

const QString job = QStringLiteral("FIRMWARE UPDATE");
} // namespace

FirmwareUpdate::FirmwareUpdate(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, EventLog &eventLog,
                               QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_identifier(identifier)
    , m_dialogs(dialogs)
    , m_eventLog(eventLog)
{
}

FirmwareUpdate::~FirmwareUpdate() = default;

QString FirmwareUpdate::statusText(TStateFirmUpd state)
{
    switch (state) {
    case sufGo: return QStringLiteral("UPDATE: GO");
    case sufUpdCmd: return QStringLiteral("UPDATE: Update comand send...");
    case sufUpdAckTx: return QStringLiteral("UPDATE: Update ACK send...");
    case sufReadFlashInfo: return QStringLiteral("UPDATE: Read flach info...");
    case sufChkDate: return QStringLiteral("UPDATE: Check date info...");
    case sufIniFileTrans: return QStringLiteral("UPDATE: Initialize file transfer...");
    case sufAckFileTrans: return QStringLiteral("UPDATE: ACK file transfer...");
    case sufAbort: return QStringLiteral("UPDATE: ABORT");
    case sufEnd: break;
    }
    return QStringLiteral("UPDATE: END");
}

QString FirmwareUpdate::progressText(qint64 bytesDone, qint64 bytes, qint64 sectorsDone, qint64 sectors)
{
    return QStringLiteral("Byte %1 of %2 / Sector %3 of %4").arg(bytesDone).arg(bytes).arg(sectorsDone).arg(sectors);
}

int FirmwareUpdate::sectorWaitTicks(int sectorSize)
{
    const qint64 lineMs = static_cast<qint64>(sectorSize) * 1000 / lineBytesPerSecond;
    return AnswerWait::waitTicks + static_cast<int>(lineMs / tickMs);
}

void FirmwareUpdate::setFirmUpdState(TStateFirmUpd state)
{
    stateFirmUpd = state;
    m_progress.setStatus(statusText(state));
}

bool FirmwareUpdate::startUpdate(const QString &imageFile)
{
    ModemSession *session = m_link.beginSession(job);
    if (!session) {
        // Also a second press while an update runs: nothing is sent.
        m_dialogs.show(Dialogs::Box::Info, m_link.conversation().busyMessage());
        return false;
    }
    m_session = session;
    m_imageFile = imageFile;
    m_abortReason.clear();
    m_failure = UpdateOutcome::None;
    m_transferStarted = m_asking = m_asked = m_ran = m_failureBoxShown = false;
    m_loaderSpoke = m_restarting = m_datesAnswered = false;
    m_answeredFlash.clear();
    intFirmFileSectors = intFirmFileDone = intFirmFileSectorsDone = 0;
    m_ackGuard = session->clock().createTimer();
    m_ackGuard->setSingleShot(true);
    m_ackGuard->onTimeout = [this] { ackGuardPassed(); };
    connect(session, &ModemSession::answerGrew, this, &FirmwareUpdate::answerArrived);
    m_result = UpdateResult();
    m_imageInfo.clear();
    m_flashInfo.clear();
    emit resultChanged();
    emit infoChanged();
    m_identifier.detect(*session, [this](bool detected) {
        if (!detected) {
            m_dialogs.show(Dialogs::Box::Error, QStringLiteral("Modem not detected!"));
            m_failureBoxShown = true;
            fail(m_link.isModemOpen() ? UpdateOutcome::Refused : UpdateOutcome::LinkError,
                 QStringLiteral("the modem was not detected"));
            endUpdate();
        } else if (!checkFirmFile(m_imageFile)) {
            endUpdate();
        } else {
            m_ran = true;
            setFirmUpdState(sufGo);
            m_session->run(*this, tickMs);
        }
    });
    return true;
}

void FirmwareUpdate::stop(const QString &reason)
{
    if (m_session)
        m_session->requestStop(reason);
}

bool FirmwareUpdate::checkFirmFile(const QString &fileName)
{
    const FirmwareImage::Check check = m_image.open(fileName, m_link.ModemData.astrFlashFileExt);
    if (check != FirmwareImage::Check::Ok) {
        m_dialogs.show(Dialogs::Box::Error, FirmwareImage::errorText(check, fileName));
        m_failureBoxShown = true;
        fail(UpdateOutcome::FileError, FirmwareImage::reasonText(check, fileName, m_link.ModemData.astrFlashFileExt));
        return false;
    }
    intFirmFileSize = m_image.size();
    tdtFile = m_image.date();
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: %1 (%2 bytes, dated %3) into the %4")
                                .arg(fileName)
                                .arg(intFirmFileSize)
                                .arg(shortDateText(tdtFile), fromModem(m_link.ModemData.astrKvtTyp)));
    m_imageInfo = QStringLiteral("Image: %1 bytes, dated %2").arg(intFirmFileSize).arg(shortDateText(tdtFile));
    emit infoChanged();
    return true;
}

void FirmwareUpdate::fail(UpdateOutcome outcome, const QString &reason)
{
    m_failure = outcome;
    m_abortReason = reason;
}

void FirmwareUpdate::abortWith(UpdateOutcome outcome, const QString &reason)
{
    fail(outcome, reason);
    setFirmUpdState(sufAbort);
}

void FirmwareUpdate::interrupted(Interruption why, const QString &reason)
{
    switch (why) {
    case Interruption::LinkLost: fail(UpdateOutcome::LinkError, reason); break;
    case Interruption::Overflow: fail(UpdateOutcome::Failed, reason); break;
    case Interruption::Stop: fail(UpdateOutcome::Stopped, reason); break;
    }
    m_asking = m_restarting = false;
    // After a lost link nothing can be asked of the modem any more: straight
    // to the end path. Otherwise the loader is told with a NAK.
    const bool loaderListens = stateFirmUpd != sufGo && stateFirmUpd != sufUpdCmd && stateFirmUpd != sufEnd;
    setFirmUpdState(why != Interruption::LinkLost && loaderListens ? sufAbort : sufEnd);
}

void FirmwareUpdate::timedOut()
{
    QString reason;
    switch (stateFirmUpd) {
    case sufUpdAckTx: reason = QStringLiteral("no answer to the update command"); break;
    case sufReadFlashInfo: reason = QStringLiteral("no flash information from the modem"); break;
    case sufChkDate: reason = QStringLiteral("no prompt from the modem after its loader was ended"); break;
    default:
        reason = intFirmFileSectorsDone == 0 ? QStringLiteral("no ACK to the sector count")
                                             : QStringLiteral("no ACK to sector %1").arg(intFirmFileSectorsDone);
    }
    m_restarting = false;
    abortWith(UpdateOutcome::TimedOut, reason);
    // The box does not hold the tick up: NAK goes out and the update ends while it is open.
    m_dialogs.show(Dialogs::Box::Info, QStringLiteral("TimeOut"));
}

void FirmwareUpdate::act()
{
    ModemSession &session = *m_session;
    switch (stateFirmUpd) {
    case sufGo:
        session.clearAnswers();
        setFirmUpdState(sufUpdCmd);
        return;
    case sufUpdCmd:
        session.clearAnswer();
        session.send("UPDATE\r");
        session.wait().waitForText(" exit.");
        setFirmUpdState(sufUpdAckTx);
        return;
    case sufUpdAckTx:
        session.clearAnswer();
        session.send(QByteArray(1, ack));
        m_loaderSilenceStart = session.nowMs();
        m_waitedBehindLineEnds = false;
        session.wait().waitForLength(6);
        setFirmUpdState(sufReadFlashInfo);
        return;
    case sufReadFlashInfo:
        readFlashInfo();
        return;
    case sufChkDate:
        if (m_restarting) {
            // The modem's prompt has come: the loader is started anew.
            m_restarting = false;
            setFirmUpdState(sufUpdCmd);
        } else if (!m_asking) {
            askAboutDates();
        } else if (!session.answer().isEmpty()) {
            m_loaderSpoke = true;   // it gave up (what it says meanwhile is not kept)
            session.clearAnswer();
        }
        return;
    case sufIniFileTrans:
        initFileTransfer();
        return;
    case sufAckFileTrans:
        sectorStep();
        return;
    case sufAbort:
        session.send(QByteArray(1, nak));
        setFirmUpdState(sufEnd);
        return;
    case sufEnd:
        break;
    }
    endUpdate();
}

void FirmwareUpdate::initFileTransfer()
{
    m_session->clearAnswer();
    const auto sectors = static_cast<quint16>(intFirmFileSectors);
    QByteArray start(1, ack);
    start.append(static_cast<char>(sectors >> 8)).append(static_cast<char>(sectors & 0xFF));
    m_session->send(start);
    m_progress.setMaximum(static_cast<int>(intFirmFileSectors));
    intFirmFileSectorsDone = intFirmFileDone = 0;
    m_image.file().seek(0);
    m_sector = QByteArray(m_link.ModemData.intFlashSectSize, '\0');
    m_transferStarted = true;
    m_transferStart = m_session->nowMs();
    m_session->wait().waitForLength(1);
    setFirmUpdState(sufAckFileTrans);
}

// Every byte from the loader during the transfer starts the guard anew: the
// next sector waits until the line has been quiet that long.
void FirmwareUpdate::answerArrived()
{
    if (stateFirmUpd == sufAckFileTrans && m_session && !m_session->answer().isEmpty())
        m_ackGuard->start(ackGuardMs);
}

void FirmwareUpdate::ackGuardPassed()
{
    if (!m_session || stateFirmUpd != sufAckFileTrans)
        return;
    const AnswerWait &wait = m_session->wait();
    if (!wait.isWaiting() || wait.isComplete(*m_session))
        m_session->tick();
}

void FirmwareUpdate::sectorStep()
{
    if (m_ackGuard->isActive())
        return;   // the answer is younger than the guard: its end acts
    const QByteArray answer = m_session->answer();
    if (answer != QByteArray(1, ack)) {
        const QString what = intFirmFileSectorsDone == 0 ? QStringLiteral("the sector count")
                                                         : QStringLiteral("sector %1").arg(intFirmFileSectorsDone);
        abortWith(UpdateOutcome::Failed,
                  QStringLiteral("the modem answered %1 to %2")
                      .arg(answer.isEmpty() ? QStringLiteral("nothing") : hexText(answer.left(16)), what));
        return;
    }
    const qint64 read = m_image.file().read(m_sector.data(), m_sector.size());
    if (read < 0) {
        abortWith(UpdateOutcome::FileError, QStringLiteral("the image %1 could not be read: %2")
                                                .arg(m_image.fileName(), m_image.file().errorString()));
        return;
    }
    if (read == 0) {
        setFirmUpdState(sufEnd);
    } else {
        std::fill(m_sector.begin() + read, m_sector.end(), '\0');
        intFirmFileDone += read;
        m_session->clearAnswer();
        m_session->send(m_sector);
        ++intFirmFileSectorsDone;
        m_session->wait().waitForLength(1, sectorWaitTicks(static_cast<int>(m_sector.size())));
        setFirmUpdState(sufAckFileTrans);
    }
    showProgress();
}

void FirmwareUpdate::showProgress()
{
    m_progress.setPosition(static_cast<int>(intFirmFileSectorsDone));
    m_progress.setAction(progressText(intFirmFileDone, intFirmFileSize, intFirmFileSectorsDone, intFirmFileSectors));
}

QString FirmwareUpdate::howFar() const
{
    if (!m_transferStarted)
        return QStringLiteral("before the first sector");
    const qint64 ms = m_session->nowMs() - m_transferStart;
    return QStringLiteral("after %1 of %2 bytes, sector %3 of %4, in %5 s")
        .arg(intFirmFileDone)
        .arg(intFirmFileSize)
        .arg(intFirmFileSectorsDone)
        .arg(intFirmFileSectors)
        .arg(secondsText(ms));
}

void FirmwareUpdate::endUpdate()
{
    m_image.close();
    m_ackGuard->stop();
    m_asking = m_restarting = false;
    reportResult();
    ModemSession *session = std::exchange(m_session, nullptr);
    session->end();
    emit resultChanged();
    emit finished();
}

// The result, in the event log and in a box (a refusal before the loader
// started has had its box already).
void FirmwareUpdate::reportResult()
{
    UpdateResult result;
    result.bytes = intFirmFileSize;
    result.bytesDone = intFirmFileDone;
    result.sectors = intFirmFileSectors;
    result.sectorsDone = intFirmFileSectorsDone;
    if (m_failure == UpdateOutcome::None) {
        const qint64 ms = std::max<qint64>(1, m_session->nowMs() - m_transferStart);
        result.outcome = UpdateOutcome::Done;
        result.details = QStringLiteral("%1 bytes in %2 sectors of %3 bytes written in %4 s (%5 bytes/s)")
                             .arg(intFirmFileDone)
                             .arg(intFirmFileSectorsDone)
                             .arg(m_sector.size())
                             .arg(secondsText(ms))
                             .arg(intFirmFileDone * 1000 / ms);
        m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: done: ") + result.details);
    } else {
        result.outcome = m_failure;
        const QString where = m_ran ? howFar() : QString();
        QString reason = m_abortReason;
        if (!reason.isEmpty())
            reason[0] = reason[0].toUpper();
        result.details = where.isEmpty() ? reason + u'.' : QStringLiteral("%1 (%2).").arg(reason, where);
        result.meaning = QLatin1String(intFirmFileSectorsDone > 0 ? UpdateResult::incompleteFlash
                                                                 : UpdateResult::flashUnchanged);
        const QString verb = m_failure == UpdateOutcome::Stopped ? QStringLiteral("stopped") : QStringLiteral("failed");
        m_eventLog.addEventError(QStringLiteral("FIRMWARE UPDATE: %1 %2: %3. %4")
                                     .arg(verb, where.isEmpty() ? QStringLiteral("before the loader started") : where,
                                          m_abortReason, result.meaning));
    }
    m_result = result;
    if (m_failureBoxShown)
        return;
    m_dialogs.show(result.kind() == UpdateResult::Kind::Failed ? Dialogs::Box::Error : Dialogs::Box::Info,
                   result.text(QStringLiteral("\n\r")));
}

} // namespace z7

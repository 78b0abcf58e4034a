#include "firmware/firmwareupdate.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "firmware/flashinfo.h"
#include "link/modemlink.h"
#include "modemcmd/identification.h"

#include <algorithm>

namespace z7 {

namespace {
constexpr char ack = 0x06;
constexpr char nak = 0x15;
const QString job = QStringLiteral("FIRMWARE UPDATE");

QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString hexByte(char byte)
{
    return QStringLiteral("%1").arg(static_cast<quint8>(byte), 2, 16, QLatin1Char('0')).toUpper();
}

QString secondsText(qint64 milliseconds)
{
    return QString::number(static_cast<double>(milliseconds) / 1000.0, 'f', 1);
}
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

void FirmwareUpdate::decodeFlashInfo(const QByteArray &answer)
{
    TModemData &data = m_link.ModemData;
    z7::decodeFlashInfo(answer, data, tdtFlash);
    if (data.intFlashSectSize > 0)
        intFirmFileSectors = sectorsFor(intFirmFileSize, data.intFlashSectSize);
}

void FirmwareUpdate::readFlashInfo()
{
    // The line end after the loader's " exit." may come only after that text
    // was seen; no chip's maker code is CR or LF, so such bytes in front of
    // the flash information are skipped (waiting once for the rest).
    const QByteArray answer = m_session->answer();
    qsizetype lead = 0;
    while (lead < answer.size() && (answer[lead] == '\r' || answer[lead] == '\n'))
        ++lead;
    if (lead > 0 && answer.size() - lead < 6 && !m_waitedBehindLineEnds) {
        m_waitedBehindLineEnds = true;
        m_session->wait().waitForLength(lead + 6);
        return;
    }
    decodeFlashInfo(answer.mid(lead));
    m_session->clearAnswer();

    const TModemData &data = m_link.ModemData;
    const QString chip = QStringLiteral("%1 %2").arg(fromModem(data.astrFlashChipName), fromModem(data.astrFlashChipTyp));
    const QString codes = data.astrFlashRawData.size() >= 6 ? QStringLiteral("maker %1, device %2")
                                                                  .arg(hexByte(data.astrFlashRawData[0]),
                                                                       hexByte(data.astrFlashRawData[1]))
                                                            : fromModem(data.astrFlashRawData);
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: flash %1 (%2), %3 bytes in %4-byte sectors, time stamp %5 (%6)")
                                .arg(chip, codes)
                                .arg(data.intFlashSize)
                                .arg(data.intFlashSectSize)
                                .arg(fromModem(data.astrFlashTimeStamp), hexText(data.astrFlashRawData)));
    m_flashInfo = QStringLiteral("Flash: %1 (%2), %3 bytes, dated %4")
                      .arg(chip, codes)
                      .arg(data.intFlashSize)
                      .arg(fromModem(data.astrFlashTimeStamp));
    emit infoChanged();

    if (data.astrFlashChipName == flashUnknown) {
        abortWith(UpdateOutcome::Refused, QStringLiteral("the flash chip is unknown"));
    } else if (data.intFlashSectSize <= 0) {
        // A known maker with a device of no known sector size: nothing can be
        // worked out, so nothing is sent.
        abortWith(UpdateOutcome::Refused, QStringLiteral("the flash device %1 of %2 has no known sector size")
                                              .arg(hexByte(data.astrFlashRawData[1]), fromModem(data.astrFlashChipName)));
    } else if (!flashFits()) {
        return;
    } else if (m_datesAnswered) {
        // The loader was started again after a late answer: the operator's
        // answer holds for this flash only.
        if (data.astrFlashRawData != m_answeredFlash) {
            abortWith(UpdateOutcome::Failed,
                      QStringLiteral("the flash information changed after the date question (%1 then, %2 now)")
                          .arg(hexText(m_answeredFlash), hexText(data.astrFlashRawData)));
        } else {
            setFirmUpdState(sufIniFileTrans);
        }
    } else {
        setFirmUpdState(sufChkDate);
    }
}

// An image larger than the flash is refused before its sector count goes
// out: the loader would write past the end of the chip.
bool FirmwareUpdate::flashFits()
{
    const TModemData &data = m_link.ModemData;
    const qint64 needed = intFirmFileSectors * data.intFlashSectSize;
    if (data.intFlashSize > 0 && needed > data.intFlashSize) {
        abortWith(UpdateOutcome::Refused,
                  QStringLiteral("the image of %1 bytes needs %2 sectors of %3 bytes (%4 bytes), more than the %5 bytes "
                                 "of the flash %6 %7")
                      .arg(intFirmFileSize)
                      .arg(intFirmFileSectors)
                      .arg(data.intFlashSectSize)
                      .arg(needed)
                      .arg(data.intFlashSize)
                      .arg(fromModem(data.astrFlashChipName), fromModem(data.astrFlashChipTyp)));
        return false;
    }
    if (intFirmFileSectors > maxSectors) {
        abortWith(UpdateOutcome::Refused, QStringLiteral("the image needs %1 sectors; the modem takes at most %2")
                                              .arg(intFirmFileSectors)
                                              .arg(maxSectors));
        return false;
    }
    return true;
}

// The questions are open while the session ticks on; their answers come
// whenever the operator gives them.
void FirmwareUpdate::askAboutDates()
{
    m_asking = true;
    if (!m_link.ModemData.astrFlashTimeStamp.contains(flashUnknown)) {
        askAboutDate();
        return;
    }
    m_asked = true;
    m_dialogs.ask(QStringLiteral("Unknown flash time stamp!\n\rDo you want abort?"), [this, session = m_session](bool abort) {
        if (m_session != session || !m_asking)
            return;
        if (abort) {
            m_asking = false;
            abortWith(UpdateOutcome::Stopped, QStringLiteral("the operator stopped it at the unknown flash time stamp"));
            return;
        }
        askAboutDate();
    });
}

void FirmwareUpdate::askAboutDate()
{
    if (tdtFile > tdtFlash) {
        datesAccepted();
        return;
    }
    m_asked = true;
    m_dialogs.ask(QStringLiteral("Flash time stamp higher or the same then file time stamp!\n\rDo you want abort?"),
                  [this, session = m_session](bool abort) {
                      if (m_session != session || !m_asking)
                          return;
                      if (abort) {
                          m_asking = false;
                          abortWith(UpdateOutcome::Stopped, QStringLiteral("the operator stopped it at the flash date question"));
                          return;
                      }
                      datesAccepted();
                  });
}

void FirmwareUpdate::datesAccepted()
{
    m_asking = false;
    // The loader waits only so long for the sector count, and says so when it
    // gives up. Sent after that, the count would land on the modem's command
    // line: the loader is started again instead.
    const qint64 silence = m_session->nowMs() - m_loaderSilenceStart;
    if (m_asked && (m_loaderSpoke || !m_session->answer().isEmpty() || silence >= m_loaderPatienceMs)) {
        restartLoader(silence);
        return;
    }
    setFirmUpdState(sufIniFileTrans);
}

// NAK ends a loader that still waits; ESC CR then gets the prompt of a fresh
// command line (ESC drops the NAK where the loader had already left).
void FirmwareUpdate::restartLoader(qint64 silenceMs)
{
    m_datesAnswered = true;
    m_answeredFlash = m_link.ModemData.astrFlashRawData;
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: the answer came after %1 s; the modem's loader is started again")
                                .arg(secondsText(silenceMs)));
    m_session->clearAnswer();
    m_session->send(QByteArray(1, nak));
    m_session->sendCommand(QByteArray());
    m_session->wait().waitForText("cmd: ");
    m_restarting = true;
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

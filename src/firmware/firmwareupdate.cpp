#include "firmware/firmwareupdate.h"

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
    m_transferStarted = m_asking = m_asked = m_ran = false;
    intFirmFileSectors = intFirmFileDone = intFirmFileSectorsDone = 0;
    m_identifier.detect(*session, [this](bool detected) {
        if (!detected) {
            m_dialogs.show(Dialogs::Box::Error, QStringLiteral("Modem not detected!"));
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
        return false;
    }
    intFirmFileSize = m_image.size();
    tdtFile = m_image.date();
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: %1 (%2 bytes, dated %3) into the %4")
                                .arg(fileName)
                                .arg(intFirmFileSize)
                                .arg(shortDateText(tdtFile), fromModem(m_link.ModemData.astrKvtTyp)));
    return true;
}

void FirmwareUpdate::interrupted(Interruption why, const QString &reason)
{
    m_abortReason = reason;
    m_asking = false;
    // After a lost link nothing can be asked of the modem any more: straight
    // to the end path. Otherwise the loader is told with a NAK.
    const bool loaderListens = stateFirmUpd != sufGo && stateFirmUpd != sufUpdCmd && stateFirmUpd != sufEnd;
    setFirmUpdState(why != Interruption::LinkLost && loaderListens ? sufAbort : sufEnd);
}

void FirmwareUpdate::timedOut()
{
    switch (stateFirmUpd) {
    case sufUpdAckTx: m_abortReason = QStringLiteral("no answer to the update command"); break;
    case sufReadFlashInfo: m_abortReason = QStringLiteral("no flash information from the modem"); break;
    default:
        m_abortReason = intFirmFileSectorsDone == 0 ? QStringLiteral("no ACK to the sector count")
                                                    : QStringLiteral("no ACK to sector %1").arg(intFirmFileSectorsDone);
    }
    setFirmUpdState(sufAbort);
    // The box does not hold the tick up: NAK goes out and the update ends while it is open.
    m_dialogs.show(Dialogs::Box::Info, QStringLiteral("TimeOut"));
}

void FirmwareUpdate::abortWith(const QString &reason, const QString &errorBox)
{
    m_abortReason = reason;
    setFirmUpdState(sufAbort);
    if (!errorBox.isEmpty())
        m_dialogs.show(Dialogs::Box::Error, errorBox);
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
        if (!m_asking)
            askAboutDates();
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
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: flash %1 %2, %3-byte sectors, time stamp %4 (%5)")
                                .arg(fromModem(data.astrFlashChipName), fromModem(data.astrFlashChipTyp))
                                .arg(data.intFlashSectSize)
                                .arg(fromModem(data.astrFlashTimeStamp), hexText(data.astrFlashRawData)));
    if (data.astrFlashChipName == flashUnknown) {
        abortWith(QStringLiteral("the flash chip is unknown"));
    } else if (data.intFlashSectSize <= 0) {
        // A known maker with a device of no known sector size: nothing can be
        // worked out, so nothing is sent.
        const QString device = QString::number(static_cast<quint8>(data.astrFlashRawData[1]), 16).toUpper();
        abortWith(QStringLiteral("the flash device %1 of %2 has no known sector size")
                      .arg(device, fromModem(data.astrFlashChipName)),
                  QStringLiteral("Unknown flash device!\n\r%1 device %2 hex: its sector size is not known, "
                                 "the firmware was not sent.")
                      .arg(fromModem(data.astrFlashChipName), device));
    } else if (intFirmFileSectors > maxSectors) {
        abortWith(QStringLiteral("the image needs %1 sectors").arg(intFirmFileSectors),
                  QStringLiteral("Firmware file too large!\n\rIt needs %1 sectors; the modem takes at most %2.")
                      .arg(intFirmFileSectors)
                      .arg(maxSectors));
    } else {
        setFirmUpdState(sufChkDate);
    }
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
            abortWith(QStringLiteral("the operator stopped it at the unknown flash time stamp"));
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
                          abortWith(QStringLiteral("the operator stopped it at the flash date question"));
                          return;
                      }
                      datesAccepted();
                  });
}

void FirmwareUpdate::datesAccepted()
{
    m_asking = false;
    // The loader waits only so long for the sector count. Sent after it gave
    // up, the count would land on the modem's command line; the modem
    // speaking meanwhile tells the same.
    const qint64 silence = m_session->nowMs() - m_loaderSilenceStart;
    if (m_asked && (silence >= m_loaderPatienceMs || !m_session->answer().isEmpty())) {
        m_abortReason = QStringLiteral("the modem's loader stopped waiting while the question was open (%1 s)")
                            .arg(secondsText(silence));
        // A loader that said something has left: a NAK would only land on the
        // command line. A silent one may still wait: NAK tells it to leave.
        setFirmUpdState(m_session->answer().isEmpty() ? sufAbort : sufEnd);
        m_dialogs.show(Dialogs::Box::Info,
                       QStringLiteral("The modem stopped waiting for the firmware while the question was open.\n\r"
                                      "Nothing was sent; please press \"update firmware\" again."));
        return;
    }
    setFirmUpdState(sufIniFileTrans);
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

void FirmwareUpdate::sectorStep()
{
    const QByteArray answer = m_session->answer();
    if (answer != QByteArray(1, ack)) {
        const QString what = intFirmFileSectorsDone == 0 ? QStringLiteral("the sector count")
                                                         : QStringLiteral("sector %1").arg(intFirmFileSectorsDone);
        abortWith(QStringLiteral("the modem answered %1 to %2").arg(answer.isEmpty() ? QStringLiteral("nothing") : hexText(answer.left(16)), what));
        return;
    }
    const qint64 read = m_image.file().read(m_sector.data(), m_sector.size());
    if (read < 0) {
        abortWith(QStringLiteral("the image could not be read: %1").arg(m_image.file().errorString()),
                  QStringLiteral("The firmware file could not be read!\n\r") + m_image.fileName());
        return;
    }
    if (read == 0) {
        setFirmUpdState(sufEnd);
    } else {
        std::fill(m_sector.begin() + read, m_sector.end(), '\0');
        intFirmFileDone += read;
        m_session->send(m_sector);
        ++intFirmFileSectorsDone;
        m_session->clearAnswer();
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
    if (m_ran) {
        if (m_abortReason.isEmpty()) {
            const qint64 ms = std::max<qint64>(1, m_session->nowMs() - m_transferStart);
            m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: %1 bytes in %2 sectors of %3 bytes written in %4 s (%5 bytes/s)")
                                        .arg(intFirmFileDone)
                                        .arg(intFirmFileSectorsDone)
                                        .arg(m_sector.size())
                                        .arg(secondsText(ms))
                                        .arg(intFirmFileDone * 1000 / ms));
        } else {
            m_eventLog.addEventError(QStringLiteral("FIRMWARE UPDATE: stopped %1: %2").arg(howFar(), m_abortReason));
        }
    }
    m_asking = false;
    ModemSession *session = std::exchange(m_session, nullptr);
    session->end();
    emit finished();
}

} // namespace z7

#include "firmware/firmwareupdate.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "firmware/flashinfo.h"
#include "link/modemlink.h"
#include "modemcmd/identification.h"

#include <QCoreApplication>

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
    timUpdate.setInterval(tickMs);
    timUpdate.setTimerType(Qt::PreciseTimer);
    connect(&timUpdate, &QTimer::timeout, this, &FirmwareUpdate::tick);
    connect(&m_link, &ModemLink::linkStateChanged, this, &FirmwareUpdate::linkStateChanged);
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
    emit statusChanged(statusText(state));
}

bool FirmwareUpdate::startUpdate(const QString &imageFile)
{
    ModemConversation &conversation = m_link.conversation();
    if (!conversation.begin(job)) {
        // Also a second press while an update runs: nothing is sent.
        m_dialogs.infoBox(conversation.busyMessage());
        return false;
    }
    m_running = true;
    m_linkLost = false;
    if (!m_identifier.modemDetected()) {
        m_dialogs.errorBox(QStringLiteral("Modem not detected!"));
    } else if (checkFirmFileAndStart(imageFile)) {
        return true;
    }
    m_running = false;
    conversation.end();
    return false;
}

bool FirmwareUpdate::checkFirmFileAndStart(const QString &fileName)
{
    const FirmwareImage::Check check = m_image.open(fileName, m_link.ModemData.astrFlashFileExt);
    if (check != FirmwareImage::Check::Ok) {
        m_dialogs.errorBox(FirmwareImage::errorText(check, fileName));
        return false;
    }
    intFirmFileSize = m_image.size();
    tdtFile = m_image.date();
    intFirmFileSectors = intFirmFileDone = intFirmFileSectorsDone = 0;
    m_transferStarted = false;
    m_abortReason.clear();
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: %1 (%2 bytes, dated %3) into the %4")
                                .arg(fileName)
                                .arg(intFirmFileSize)
                                .arg(shortDateText(tdtFile), fromModem(m_link.ModemData.astrKvtTyp)));
    setFirmUpdState(sufGo);
    timUpdate.start();
    return true;
}

void FirmwareUpdate::tick()
{
    if (m_linkLost && stateFirmUpd != sufEnd) {
        // Nothing can be asked of the modem any more: straight to the end path.
        m_abortReason = QStringLiteral("the link closed");
        m_wait.clear();
        setFirmUpdState(sufEnd);
    }
    runExchangeTick(timUpdate, m_wait, m_link.modemAns(), stateFirmUpd == sufEnd, [this] { timedOut(); },
                    [this] { act(stateFirmUpd); });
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
    // The box must not hold the tick up: NAK goes out and the update ends while it is open.
    QTimer::singleShot(0, this, [this] { m_dialogs.infoBox(QStringLiteral("TimeOut")); });
}

void FirmwareUpdate::abortWith(const QString &reason, const QString &errorBox)
{
    m_abortReason = reason;
    setFirmUpdState(sufAbort);
    if (!errorBox.isEmpty())
        QTimer::singleShot(0, this, [this, errorBox] { m_dialogs.errorBox(errorBox); });
}

void FirmwareUpdate::act(TStateFirmUpd state)
{
    switch (state) {
    case sufGo:
        m_wait.clear();
        m_link.startLogModemAns();
        setFirmUpdState(sufUpdCmd);
        return;
    case sufUpdCmd:
        m_link.clearModemAns();
        m_link.sendModemRaw("UPDATE\r");
        m_wait.waitForText(" exit.");
        setFirmUpdState(sufUpdAckTx);
        return;
    case sufUpdAckTx:
        m_link.clearModemAns();
        m_link.sendModemRaw(QByteArray(1, ack));
        m_loaderSilence.start();
        m_waitedBehindLineEnds = false;
        m_wait.waitForLength(6);
        setFirmUpdState(sufReadFlashInfo);
        return;
    case sufReadFlashInfo:
        readFlashInfo();
        return;
    case sufChkDate:
        checkDate();
        return;
    case sufIniFileTrans:
        initFileTransfer();
        return;
    case sufAckFileTrans:
        sectorStep();
        return;
    case sufAbort:
        m_link.sendModemRaw(QByteArray(1, nak));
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
    const QByteArray answer = m_link.modemAns();
    qsizetype lead = 0;
    while (lead < answer.size() && (answer[lead] == '\r' || answer[lead] == '\n'))
        ++lead;
    if (lead > 0 && answer.size() - lead < 6 && !m_waitedBehindLineEnds) {
        m_waitedBehindLineEnds = true;
        m_wait.waitForLength(static_cast<int>(lead) + 6);
        return;
    }
    decodeFlashInfo(answer.mid(lead));
    m_link.clearModemAns();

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

void FirmwareUpdate::checkDate()
{
    bool asked = false;
    if (m_link.ModemData.astrFlashTimeStamp.contains(flashUnknown)) {
        asked = true;
        if (m_dialogs.confirmBox(QStringLiteral("Unknown flash time stamp!\n\rDo you want abort?"))) {
            abortWith(QStringLiteral("the operator stopped it at the unknown flash time stamp"));
            return;
        }
    }
    if (tdtFile <= tdtFlash) {
        asked = true;
        if (m_dialogs.confirmBox(QStringLiteral("Flash time stamp higher or the same then file time stamp!\n\r"
                                                "Do you want abort?"))) {
            abortWith(QStringLiteral("the operator stopped it at the flash date question"));
            return;
        }
    }
    // The loader waits only so long for the sector count. Sent after it gave
    // up, the count would land on the modem's command line; the modem
    // speaking meanwhile tells the same.
    if (asked && (m_loaderSilence.elapsed() >= m_loaderPatienceMs || !m_link.modemAns().isEmpty())) {
        m_abortReason = QStringLiteral("the modem's loader stopped waiting while the question was open (%1 s)")
                            .arg(secondsText(m_loaderSilence.elapsed()));
        // A loader that said something has left: a NAK would only land on the
        // command line. A silent one may still wait: NAK tells it to leave.
        setFirmUpdState(m_link.modemAns().isEmpty() ? sufAbort : sufEnd);
        QTimer::singleShot(0, this, [this] {
            m_dialogs.infoBox(QStringLiteral("The modem stopped waiting for the firmware while the question was open.\n\r"
                                             "Nothing was sent; please press \"update firmware\" again."));
        });
        return;
    }
    setFirmUpdState(sufIniFileTrans);
}

void FirmwareUpdate::initFileTransfer()
{
    m_link.clearModemAns();
    const auto sectors = static_cast<quint16>(intFirmFileSectors);
    QByteArray start(1, ack);
    start.append(static_cast<char>(sectors >> 8)).append(static_cast<char>(sectors & 0xFF));
    m_link.sendModemRaw(start);
    emit progressRangeChanged(static_cast<int>(intFirmFileSectors));
    intFirmFileSectorsDone = intFirmFileDone = 0;
    m_image.file().seek(0);
    m_sector = QByteArray(m_link.ModemData.intFlashSectSize, '\0');
    m_transferStarted = true;
    m_transferClock.start();
    m_wait.waitForLength(1);
    setFirmUpdState(sufAckFileTrans);
}

void FirmwareUpdate::sectorStep()
{
    const QByteArray answer = m_link.modemAns();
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
        m_link.sendModemRaw(m_sector);
        ++intFirmFileSectorsDone;
        m_link.clearModemAns();
        m_wait.waitForLength(1, sectorWaitTicks(static_cast<int>(m_sector.size())));
        setFirmUpdState(sufAckFileTrans);
    }
    showProgress();
    QCoreApplication::processEvents();
}

void FirmwareUpdate::showProgress()
{
    emit progressChanged(static_cast<int>(intFirmFileSectorsDone));
    emit progressTextChanged(progressText(intFirmFileDone, intFirmFileSize, intFirmFileSectorsDone, intFirmFileSectors));
}

QString FirmwareUpdate::howFar() const
{
    if (!m_transferStarted)
        return QStringLiteral("before the first sector");
    const qint64 ms = m_transferClock.elapsed();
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
    m_link.clearModemAnswers();
    m_link.stopLogModemAns();
    if (m_abortReason.isEmpty()) {
        const qint64 ms = std::max<qint64>(1, m_transferClock.elapsed());
        m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: %1 bytes in %2 sectors of %3 bytes written in %4 s (%5 bytes/s)")
                                    .arg(intFirmFileDone)
                                    .arg(intFirmFileSectorsDone)
                                    .arg(m_sector.size())
                                    .arg(secondsText(ms))
                                    .arg(intFirmFileDone * 1000 / ms));
    } else {
        m_eventLog.addEventError(QStringLiteral("FIRMWARE UPDATE: stopped %1: %2").arg(howFar(), m_abortReason));
    }
    m_running = false;
    m_link.conversation().end();
    emit finished();
}

void FirmwareUpdate::linkStateChanged(bool open)
{
    if (!open && m_running)
        m_linkLost = true;
}

} // namespace z7

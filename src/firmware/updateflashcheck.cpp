// The update between the flash information and the sector count: the
// flash decoded and checked against the image, the date questions, and the
// loader started again when their answer came too late for it.
#include "firmware/firmwareupdate.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "firmware/flashinfo.h"
#include "firmware/loadertext.h"
#include "link/modemlink.h"

namespace z7 {

namespace {
using loader::hexByte;
using loader::hexText;
using loader::nak;
using loader::secondsText;
} // namespace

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

} // namespace z7

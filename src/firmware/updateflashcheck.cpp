// The update's flash information: the flash decoded and checked against the
// image before the date questions or the sector count.
#include "firmware/firmwareupdate.h"

#include "core/eventlog.h"
#include "core/modemtext.h"
#include "firmware/flashinfo.h"
#include "firmware/loadertext.h"

namespace z7 {

namespace {
using loader::hexByte;
using loader::hexText;
} // namespace

void FirmwareUpdate::decodeFlashInfo(const QByteArray &answer)
{
    TModemData &data = m_record;
    z7::decodeFlashInfo(answer, data, tdtFlash);
    if (data.intFlashSectSize > 0)
        intFirmFileSectors = sectorsFor(intFirmFileSize, data.intFlashSectSize);
}

void FirmwareUpdate::readFlashInfo()
{
    // The line end after the loader's " exit." may come only after that text
    // was seen; no chip's maker code is CR or LF, so such bytes in front of
    // the flash information are skipped (waiting once for the rest).
    const QByteArray answer = session().answer();
    qsizetype lead = 0;
    while (lead < answer.size() && (answer[lead] == '\r' || answer[lead] == '\n'))
        ++lead;
    if (lead > 0 && answer.size() - lead < 6 && m_flashRead == FlashRead::Awaited) {
        m_flashRead = FlashRead::BehindLineEnds;
        session().wait().waitForLength(lead + 6);
        return;
    }
    decodeFlashInfo(answer.mid(lead));
    session().clearAnswer();

    const TModemData &data = m_record;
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
    } else if (m_run == Run::CheckDates) {
        // The dates are known: the loader is left, nothing of the image sent.
        setFirmUpdState(sufAbort);
    } else {
        follow(m_dates.afterFlashInfo(data.astrFlashRawData));
    }
}

// An image larger than the flash is refused before its sector count goes
// out: the loader would write past the end of the chip.
bool FirmwareUpdate::flashFits()
{
    const TModemData &data = m_record;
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

DateQuestions::Facts FirmwareUpdate::dateFacts() const
{
    const TModemData &data = m_record;
    return {.imageDate = tdtFile,
            .flashDate = tdtFlash,
            .flashStamp = data.astrFlashTimeStamp,
            .flashCodes = data.astrFlashRawData,
            .loaderWaitsSinceMs = m_loaderSilenceStart};
}

} // namespace z7

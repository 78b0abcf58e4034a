/*
 * Turns the loader's raw answer into the flash fields of the modem data: byte 0 is the maker, byte
 * 1 the device, and bytes 2 to 5 the packed date. The fields get their "unknown" values first, so
 * a short answer or a chip missing from the table leaves them defined.
 */
#include "firmware/flashinfo.h"

#include "core/modemtext.h"
#include "firmware/packeddate.h"

namespace z7 {

void decodeFlashInfo(const QByteArray &answer, TModemData &data, QDate &tdtFlash)
{
    data.astrFlashRawData = answer;
    data.astrFlashChipName = data.astrFlashChipTyp = data.astrFlashTimeStamp = flashUnknown;
    data.intFlashSectSize = data.intFlashSize = 0;
    if (answer.size() < 6) {
        data.astrFlashRawData = flashInvalidRawData;
        return;
    }
    const auto maker = static_cast<quint8>(answer[0]);
    const auto device = static_cast<quint8>(answer[1]);
    if (const char *makerName = flashMakerName(maker))
        data.astrFlashChipName = makerName;
    for (const FlashChip &chip : flashChips()) {
        if (chip.maker == maker && chip.device == device) {
            data.astrFlashChipTyp = chip.type;
            data.intFlashSectSize = chip.sectorSize;
            data.intFlashSize = chip.flashSize;
        }
    }

    const PackedDate stamp = PackedDate::fromBytes(QByteArrayView(answer).sliced(2, 4));
    const std::optional<QDate> date = stamp.toDate();
    if (date)
        tdtFlash = *date;
    // The order matters: a missing date ends in one of the first two branches, so the last one can
    // dereference it.
    if (stamp.hasZeroDayOrMonth() || (!date && !stamp.allBitsSet()))
        data.astrFlashTimeStamp = flashStampInvalid;
    else if (stamp.allBitsSet())
        data.astrFlashTimeStamp = flashStampErased;
    else
        data.astrFlashTimeStamp = toModem(shortDateText(*date));
}

qint64 sectorsFor(qint64 size, qint32 sectorSize)
{
    if (sectorSize <= 0 || size <= 0)
        return 0;
    // With 512-byte sectors, 1025 bytes give 2 full sectors and a remainder of 1, so 3.
    return size / sectorSize + (size % sectorSize != 0 ? 1 : 0);   // no sum that could overflow
}

} // namespace z7

#include "firmware/flashinfo.h"

#include "core/modemtext.h"
#include "firmware/packeddate.h"

#include <array>

namespace z7 {

namespace {
constexpr std::array<FlashChip, 6> chips{{
    {0x01, 0xA4, "AMD", "Am29F040", 65535, 524288},
    {0x1F, 0x5D, "Atmel", "AT29C512", 128, 65535},
    {0x1F, 0xD5, "Atmel", "AT29C010", 128, 131072},
    {0x1F, 0xDA, "Atmel", "AT29C020", 256, 262144},
    {0x1F, 0x5B, "Atmel", "AT29C040", 512, 524288},
    {0x1F, 0xA4, "Atmel", "AT29C040A", 256, 524288},
}};
} // namespace

std::span<const FlashChip> flashChips()
{
    return chips;
}

const char *flashMakerName(quint8 maker)
{
    for (const FlashChip &chip : chips) {
        if (chip.maker == maker)
            return chip.name;
    }
    return nullptr;
}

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
    for (const FlashChip &chip : chips) {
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
    return size / sectorSize + (size % sectorSize != 0 ? 1 : 0);   // no sum that could overflow
}

} // namespace z7

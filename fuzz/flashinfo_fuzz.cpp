// The flash loader's information (maker, device, the date of the firmware in
// the flash) and the packed date stamps of images: any bytes give one of the
// known texts or a real date, and the sector count of any size is right.
#include "fuzzing.h"

#include "firmware/flashinfo.h"
#include "firmware/packeddate.h"

#include <QtEndian>

namespace {

using namespace z7;

bool isChipOrNothing(const TModemData &data)
{
    if (data.astrFlashChipTyp == flashUnknown)
        return data.intFlashSectSize == 0 && data.intFlashSize == 0;
    for (const FlashChip &chip : flashChips()) {
        if (data.astrFlashChipTyp == chip.type)
            return data.intFlashSectSize == chip.sectorSize && data.intFlashSize == chip.flashSize
                   && data.astrFlashChipName == chip.name;
    }
    return false;
}

void flashInformation(const QByteArray &answer)
{
    TModemData data;
    const QDate before(2001, 2, 3);
    QDate flashDate = before;
    decodeFlashInfo(answer, data, flashDate);
    Z7_CHECK(isChipOrNothing(data));
    if (answer.size() < 6) {
        Z7_CHECK(data.astrFlashRawData == flashInvalidRawData && flashDate == before);
        Z7_CHECK(data.astrFlashChipName == flashUnknown && data.astrFlashTimeStamp == flashUnknown);
        return;
    }
    Z7_CHECK(data.astrFlashRawData == answer);
    Z7_CHECK(data.astrFlashChipName == flashUnknown || flashMakerName(static_cast<quint8>(answer[0])) != nullptr);
    // The flash date changes only to a real date, and the text names it.
    const std::optional<QDate> decoded = PackedDate::fromBytes(QByteArrayView(answer).sliced(2, 4)).toDate();
    Z7_CHECK(flashDate == (decoded ? *decoded : before));
    if (data.astrFlashTimeStamp != flashStampInvalid && data.astrFlashTimeStamp != flashStampErased)
        Z7_CHECK(decoded.has_value() && data.astrFlashTimeStamp == shortDateText(*decoded).toLatin1());
}

void stamp(const QByteArray &bytes)
{
    const PackedDate date = PackedDate::fromBytes(bytes);
    if (bytes.size() < 4) {
        Z7_CHECK(date.day == 0 && date.month == 0);
        return;
    }
    Z7_CHECK(date.day >= 0 && date.day <= 31 && date.month >= 0 && date.month <= 15);
    Z7_CHECK(date.year >= 1980 && date.year <= 2107);
    const std::optional<QDate> real = date.toDate();
    if (real) {
        Z7_CHECK(real->day() == date.day && real->month() == date.month && real->year() == date.year);
        Z7_CHECK(!shortDateText(*real).isEmpty());
    } else {
        Z7_CHECK(date.hasZeroDayOrMonth() || date.month > 12 || date.day > 28);
    }
}

void sectors(const QByteArray &bytes)
{
    if (bytes.size() < 12)
        return;
    const auto size = qFromLittleEndian<qint64>(bytes.constData());
    const auto sectorSize = qFromLittleEndian<qint32>(bytes.constData() + 8);
    const qint64 count = sectorsFor(size, sectorSize);
    if (size <= 0 || sectorSize <= 0) {
        Z7_CHECK(count == 0);
        return;
    }
    // Enough sectors for every byte, and not one more (compared without a
    // sum that could overflow for the largest sizes).
    const qint64 whole = size / sectorSize;
    Z7_CHECK(count == whole || count - 1 == whole);
    Z7_CHECK((count == whole) == (size % sectorSize == 0));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    z7::fuzz::startApplication<QCoreApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    z7::fuzz::Input input(data, size);
    const QByteArray bytes = input.rest();
    flashInformation(bytes);
    stamp(bytes);
    sectors(bytes);
    return 0;
}

#pragma once

#include "link/modemdata.h"

#include <QByteArray>
#include <QDate>

#include <span>

namespace z7 {

// One flash chip the firmware loader may report.
struct FlashChip
{
    quint8 maker;
    quint8 device;
    const char *name;      // astrFlashChipName
    const char *type;      // astrFlashChipTyp
    qint32 sectorSize;     // intFlashSectSize
    qint32 flashSize;      // intFlashSize
};

std::span<const FlashChip> flashChips();
// The maker's name, or nullptr for a maker no chip of the table has.
const char *flashMakerName(quint8 maker);

// The texts the flash fields take when the loader does not tell.
inline constexpr char flashUnknown[] = "unknown";
inline constexpr char flashInvalidRawData[] = "INVALID RAW DATA!";
inline constexpr char flashStampInvalid[] = "unknown (ivalid time stamp)";
inline constexpr char flashStampErased[] = "unknown (ivalid time stamp, flash error)";

// Decodes the loader's flash information (maker, device, the packed date of
// the firmware in the flash) into the flash fields of `data`. `tdtFlash`
// takes the flash date when it is a real date and keeps its value otherwise;
// a date that is not a real one (month 13, 30 February) counts as unknown.
void decodeFlashInfo(const QByteArray &answer, TModemData &data, QDate &tdtFlash);

// The sectors an image of `size` bytes occupies: rounded up, 0 when the
// sector size is not known.
qint64 sectorsFor(qint64 size, qint32 sectorSize);

} // namespace z7

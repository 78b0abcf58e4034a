#pragma once

#include "firmware/flashchips.h"
#include "modemcmd/modemdata.h"

#include <QByteArray>
#include <QDate>


namespace z7 {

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

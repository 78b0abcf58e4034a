#pragma once

#include <QtGlobal>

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

// The flash chips of the modems: what the loader's flash information names,
// and how large a firmware image may be at most.
std::span<const FlashChip> flashChips();
// The maker's name, or nullptr for a maker no chip of the table has.
const char *flashMakerName(quint8 maker);

} // namespace z7

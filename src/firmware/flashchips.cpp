/*
 * Holds the constant table of known flash chips, keyed by maker and device byte; callers get a
 * view of static data that stays valid for the whole run.
 */
#include "firmware/flashchips.h"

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
        // The first match is enough, as rows with the same maker byte carry the same name.
        if (chip.maker == maker)
            return chip.name;
    }
    return nullptr;
}

} // namespace z7

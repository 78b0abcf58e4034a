#pragma once

#include <QtGlobal>

namespace z7 {

// The modem sends its identification word (version record 7) XOR this mask;
// the firmware and the program must agree on it. settings.ini may hold
// another value ([MDM] IdMask, hexadecimal).
inline constexpr quint32 defaultIdentificationMask = 0x5A3C96E1U;

} // namespace z7

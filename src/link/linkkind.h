#pragma once

#include <QtGlobal>

namespace z7 {

// The link kind.
enum TComLan : quint8 { clNil = 0, clCom = 1, clLan = 2 };

} // namespace z7

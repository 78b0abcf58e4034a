#pragma once

#include <QPixmap>

namespace z7 {

// The program's icon, drawn at the size asked for.
QPixmap appIcon(int size);

} // namespace z7

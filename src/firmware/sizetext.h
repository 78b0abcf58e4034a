#pragma once

#include <QLocale>
#include <QString>

namespace z7 {

// A byte count as the download status shows it: "1000 Byte", "1.50 KiB",
// up to PiB, with two decimals and the locale's decimal separator;
// "Unbekannt (n)" for a negative count.
QString sizeText(qint64 bytes, const QLocale &locale = QLocale());

} // namespace z7

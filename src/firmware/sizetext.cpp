/*
 * Picks the largest binary unit that leaves a value of at least 1, up to PiB.
 */
#include "firmware/sizetext.h"

namespace z7 {

QString sizeText(qint64 bytes, const QLocale &locale)
{
    if (bytes < 0)
        return QStringLiteral("Unbekannt (%1)").arg(bytes);
    if (bytes < 1024)
        return QStringLiteral("%1 Byte").arg(bytes);
    static const char *const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    int unit = 0;
    qint64 scale = 1024;
    // 1048576 moves one step on, to "1.00 MiB"; the limit of 4 keeps the index within the table.
    while (unit < 4 && bytes >= scale * 1024) {
        scale *= 1024;
        ++unit;
    }
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(static_cast<double>(bytes) / static_cast<double>(scale), 'f', 2) + u' '
           + QLatin1String(units[unit]);
}

} // namespace z7

/*
 * Reads the day, month and year out of a four-byte stamp and turns them into a checked calendar
 * date or into text for the user.
 */
#include "firmware/packeddate.h"

#include <QLocale>

namespace z7 {

PackedDate PackedDate::fromBytes(QByteArrayView stamp)
{
    PackedDate date;
    if (stamp.size() < 4)
        return date;
    const auto byte = [&stamp](int i) { return static_cast<unsigned>(static_cast<quint8>(stamp[i])); };
    // Little-endian: 2F 58 gives 0x582F, so day 15, month 1 and year 1980 + 44 = 2024.
    const unsigned word = byte(2) | byte(3) << 8;   // bytes 0 and 1 hold the time of day
    date.day = static_cast<int>(word & 0x1FU);
    date.month = static_cast<int>((word >> 5) & 0x0FU);
    date.year = 1980 + static_cast<int>(word >> 9);
    return date;
}

std::optional<QDate> PackedDate::toDate() const
{
    const QString text = QStringLiteral("%1.%2.%3")
                             .arg(day, 2, 10, QLatin1Char('0'))
                             .arg(month, 2, 10, QLatin1Char('0'))
                             .arg(year, 4, 10, QLatin1Char('0'));
    // The parser rejects impossible dates such as 30.02.2024, which become nullopt below.
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString shortDateText(const QDate &date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

} // namespace z7

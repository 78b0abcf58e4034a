#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>

#include <optional>

namespace z7 {

// The date half of a FAT date-time stamp: four bytes read as one 32-bit
// little-endian value, the time of day in bits 0-15 (not used), the day in
// bits 16-20, the month in bits 21-24 and the year minus 1980 in bits 25-31.
struct PackedDate
{
    int day = 0;
    int month = 0;
    int year = 1980;

    // The four bytes of a stamp; fewer than four give day and month 0.
    static PackedDate fromBytes(QByteArrayView stamp);

    // Day 31, month 15, year 2107: every date bit set, as in erased flash.
    bool allBitsSet() const { return day == 31 && month == 15 && year == 2107; }
    bool hasZeroDayOrMonth() const { return day == 0 || month == 0; }

    // The day as a real calendar date; nothing for month 13 or 30 February.
    // The numbers pass through the text "dd.MM.yyyy", so the result does not
    // depend on the user's regional settings.
    std::optional<QDate> toDate() const;
};

// A date field of the update ("floating point days" elsewhere): a date with
// no time of day, 30 December 1899 standing for the value 0.
inline QDate zeroDate()
{
    return QDate(1899, 12, 30);
}

// A date in the user's short date format.
QString shortDateText(const QDate &date);

} // namespace z7

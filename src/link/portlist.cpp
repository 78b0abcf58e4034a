/*
 * Turns the device list of a SerialPortSource into sorted text entries, and reads a port number or
 * name back out of such an entry. buildComPortList() cleans and sorts the records, and
 * comPortEntryText() formats them. The reading functions depend on that format: the port name
 * first, then a slash with a space on both sides.
 */
#include "link/portlist.h"

#include "core/textutil.h"

#include <QRegularExpression>

#include <algorithm>

namespace z7 {

QString portSortKey(const QString &port)
{
    // The prefix is left out of the key: COM3 becomes 003 and sorts before COM12 as 012. A number
    // longer than three digits keeps them all.
    if (port.left(3).compare(QStringLiteral("COM"), Qt::CaseInsensitive) == 0) {
        const QString rest = port.mid(3);
        return isIntegerText(rest) ? rest.rightJustified(3, u'0') : rest;
    }
    // The non-digit before the last group makes that group take the whole final number, so
    // /dev/ttyUSB2 gives /dev/ttyUSB002.
    static const QRegularExpression trailingNumber(QStringLiteral("^(.*\\D)(\\d+)$"));
    const QRegularExpressionMatch match = trailingNumber.match(port);
    if (match.hasMatch())
        return match.captured(1) + match.captured(2).rightJustified(3, u'0');
    return port;
}

QList<TPortRecord> buildComPortList(const SerialPortSource &source)
{
    QList<TPortRecord> records;
    for (const SerialDeviceInfo &info : source.ports()) {
        const QString port = trimControls(info.port);
        records.append({trimControls(portSortKey(port)), port, trimControls(info.kind), trimControls(info.friendly),
                        trimControls(info.btName)});
    }
    auto fields = [](const TPortRecord &r) {
        return QStringList{r.strSortKey, r.strPort, r.strKind, r.strFriendly, r.strBtName};
    };
    std::stable_sort(records.begin(), records.end(), [&](const TPortRecord &a, const TPortRecord &b) {
        const QStringList fa = fields(a);
        const QStringList fb = fields(b);
        // The first field that differs decides; records equal in all five keep the order of the
        // source.
        for (qsizetype i = 0; i < fa.size(); ++i) {
            const int order = fa[i].compare(fb[i], Qt::CaseInsensitive);
            if (order != 0)
                return order < 0;
        }
        return false;
    });
    return records;
}

QString comPortEntryText(const TPortRecord &record)
{
    QString display = record.strBtName;
    if (display.isEmpty()) {
        display = record.strFriendly;
        // The entry already starts with the port name, so "Communications Port (COM1)" is shown
        // for COM1 as "Communications Port".
        const QString own = QStringLiteral("(%1)").arg(record.strPort);
        const qsizetype at = display.indexOf(own);
        if (at >= 0)
            display.remove(at, own.size());
        display = display.trimmed();
    }
    if (record.strKind == QStringLiteral("SER"))
        return QStringLiteral("%1 / %2").arg(record.strPort, display);
    return QStringLiteral("%1 / %2> %3").arg(record.strPort, record.strKind, display);
}

QStringList comPortEntries(const SerialPortSource &source)
{
    QStringList entries;
    for (const TPortRecord &record : buildComPortList(source))
        entries.append(comPortEntryText(record));
    return entries;
}

int comPortNumberOfEntry(const QString &entry)
{
    // A device path begins with a slash, which leaves an empty name here and so ends in -1.
    const qsizetype slash = entry.indexOf(u'/');
    if (slash < 0)
        return -1;
    const QString name = entry.left(slash).trimmed();
    if (name.left(3).toUpper() != QStringLiteral("COM"))
        return -1;
    const QString rest = name.mid(3);
    return isIntegerText(rest) ? rest.toInt() : -1;
}

QString comPortNameOfEntry(const QString &entry)
{
    // The spaces in the separator keep the slashes inside /dev/ttyUSB0 from ending the name.
    const qsizetype separator = entry.indexOf(QStringLiteral(" / "));
    return (separator < 0 ? entry : entry.left(separator)).trimmed();
}

int indexOfComPortNumber(const QStringList &entries, int number)
{
    // The loop runs to the end, so the last of several entries with this number wins;
    // indexOfComPortName() returns the first match.
    int found = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int n = comPortNumberOfEntry(entries[i]);
        if (n != -1 && n == number)
            found = static_cast<int>(i);
    }
    return found;
}

int indexOfComPortName(const QStringList &entries, const QString &port)
{
    if (port.isEmpty())
        return -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (comPortNameOfEntry(entries[i]) == port)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace z7

/*
 * Turns the firmware server's setting and catalogue texts into addresses and file names.
 * firmwareServerUrl gives the base that the two other address functions extend. catalogueLines
 * merges both catalogues into sorted lines, firmwareEntries cuts one model's lines down to names,
 * and modemEntries keeps those in which plainNameProblem finds nothing wrong. No state is held
 * between calls, and entries stay in the order of the lines.
 */
#include "firmware/catalogue.h"

#include "core/textutil.h"

#include <QRegularExpression>

#include <algorithm>

namespace z7 {

QUrl firmwareServerUrl(const QString &setting)
{
    QUrl url(setting.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    QString path = url.path();
    // "/z7//" becomes "/z7" and "/" becomes empty, since the paths appended later begin with a
    // slash of their own.
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl firmwareResourceUrl(const QUrl &base, const QString &path)
{
    QUrl url = base;
    url.setPath(base.path() + path);
    return url;
}

QUrl firmwareFileUrl(const QUrl &base, const QString &fileName)
{
    QUrl url = base;
    // Decoded on both sides, so a "%", "?" or "#" in the file name is encoded as part of the path
    // and opens no query or fragment.
    url.setPath(base.path(QUrl::FullyDecoded) + QLatin1String(firmwareFilesPath) + fileName, QUrl::DecodedMode);
    return url;
}

namespace {
QStringList textLines(const QByteArray &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = QString::fromLatin1(text).split(lineEnd);
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();   // the break after the last line starts no line
    return lines;
}
} // namespace

QStringList catalogueLines(const QByteArray &versions, const QByteArray &beta)
{
    QStringList lines = textLines(versions) + textLines(beta);
    // Stable: lines that differ in case only keep their order, released before test.
    std::stable_sort(lines.begin(), lines.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return lines;
}

QStringList firmwareEntries(const QStringList &lines, char typeLetter)
{
    QStringList entries;
    for (const QString &line : lines) {
        if (line.isEmpty() || line.front() != QLatin1Char(typeLetter))
            continue;
        QString entry = line;
        // "K:1:fw.zip" ends up as "fw". A line with one colon loses one field, and a line with
        // none keeps its text.
        for (int field = 0; field < 2; ++field) {
            const qsizetype colon = entry.indexOf(u':');
            if (colon >= 0)
                entry.remove(0, colon + 1);
        }
        if (entry.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive))
            entry.chop(4);
        entries.append(entry);
    }
    return entries;
}

QString plainNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("an empty name");
    if (name.startsWith(u'/'))
        return QStringLiteral("an absolute name");
    if (name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter())
        return QStringLiteral("a drive letter");
    if (name.contains(u'\\'))
        return QStringLiteral("a backslash");
    // Looks at whole segments, so "a..b" passes. It runs before the folder test to give the more
    // telling reason for "../x".
    if (name.split(u'/').contains(QStringLiteral("..")))
        return QStringLiteral("a \"..\" segment");
    if (name.contains(u'/'))
        return QStringLiteral("a folder in the name");
    if (name == u".")
        return QStringLiteral("no file name");
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            return QStringLiteral("a control character");
    }
    if (escapedForDisplay(name) != name)
        return QStringLiteral("an invisible or direction character");
    return {};
}

ModemEntries modemEntries(const QStringList &lines, char typeLetter, qsizetype maxEntries)
{
    ModemEntries chosen;
    for (const QString &entry : firmwareEntries(lines, typeLetter)) {
        if (const QString problem = plainNameProblem(entry); !problem.isEmpty()) {
            // Counts each refusal but keeps the text of the first five: seven refused names give
            // five texts and a count of 7.
            if (chosen.refusedCount++ < namesListed)
                chosen.refused.append(QStringLiteral("\"%1\": %2").arg(escapedForDisplay(entry), problem));
        } else if (chosen.entries.size() < maxEntries) {
            chosen.entries.append(entry);
        } else {
            ++chosen.overLimit;
        }
    }
    return chosen;
}

QString listedInBrief(const QStringList &items, qsizetype total, const QString &separator)
{
    const QStringList shown = items.mid(0, namesListed);
    QString text = shown.join(separator);
    if (total > shown.size())
        text += separator + QStringLiteral("and %1 more").arg(total - shown.size());
    return text;
}

} // namespace z7

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace z7 {

// Where the firmware web server keeps its catalogue and files.
inline constexpr const char *catalogueVersionsPath = "/download/firmware/versions";
inline constexpr const char *catalogueBetaPath = "/download/firmware/beta";
inline constexpr const char *firmwareFilesPath = "/download/firmware/";

// The server's base address from settings.ini: "http" or "https" with a
// host (and optionally a port and a path). Empty when the text is none.
QUrl firmwareServerUrl(const QString &setting);
// The address of a resource below the base: a path above, or an entry's
// file (the name is encoded as one path segment).
QUrl firmwareResourceUrl(const QUrl &base, const QString &path);
QUrl firmwareFileUrl(const QUrl &base, const QString &fileName);

// The released and the test catalogue as one list of lines (a line ends at
// CR LF, LF or CR), sorted by whole lines regardless of letter case.
QStringList catalogueLines(const QByteArray &versions, const QByteArray &beta);

// The entries of the lines that begin with the model's type letter (case
// matters): each line without its first two ":"-separated fields and
// without a trailing ".zip" in any letter case. Lines of other models drop.
QStringList firmwareEntries(const QStringList &lines, char typeLetter);

// The entries of one model as the firmware list shows them: plain names
// only (the others are refused with the reason), at most `maxEntries`.
struct ModemEntries
{
    QStringList entries;
    QStringList refused;          // the first few, as "\"name\": reason", names escaped
    qsizetype refusedCount = 0;   // all that were refused
    qsizetype overLimit = 0;      // plain entries beyond `maxEntries`
};
ModemEntries modemEntries(const QStringList &lines, char typeLetter, qsizetype maxEntries);

// Why a name from outside (a catalogue entry, an archive member) cannot be
// used as a plain file or folder name inside a folder of ours; empty when
// it can. A name that would show differently from what it is (control,
// invisible or direction characters) is refused too.
QString plainNameProblem(const QString &name);

// How many refused names a message lists before it only counts the rest.
inline constexpr qsizetype namesListed = 5;
// The items (the first `namesListed` of `total`) joined by `separator`,
// followed by "and n more" when there were more than those.
QString listedInBrief(const QStringList &items, qsizetype total, const QString &separator);

} // namespace z7

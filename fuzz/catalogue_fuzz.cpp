// The firmware catalogue from the web server: the released and the test
// list (the input, split at its first NUL), the entries of one model, the
// plain-name filter and the addresses built from an entry, and the server
// setting (the input's first line).
#include "fuzzing.h"

#include "firmware/catalogue.h"

#include <algorithm>

namespace {

using namespace z7;

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); });
}

void serverSetting(const QString &setting)
{
    const QUrl base = firmwareServerUrl(setting);
    if (base.isEmpty())
        return;
    Z7_CHECK(base.isValid() && !base.host().isEmpty());
    Z7_CHECK(base.scheme().compare(u"http", Qt::CaseInsensitive) == 0 || base.scheme().compare(u"https", Qt::CaseInsensitive) == 0);
    Z7_CHECK(!base.hasQuery() && !base.hasFragment() && !base.path().endsWith(u'/'));
    const QUrl versions = firmwareResourceUrl(base, QLatin1String(catalogueVersionsPath));
    Z7_CHECK(versions.host() == base.host() && versions.port() == base.port() && versions.scheme() == base.scheme());
}

// An entry's file is asked for on the server set, below its folder, as one
// path segment.
void fileAddress(const QString &entry)
{
    static const QUrl base = firmwareServerUrl(QStringLiteral("http://192.0.2.1:8080/base"));
    const QUrl url = firmwareFileUrl(base, entry);
    Z7_CHECK(url.isValid());
    Z7_CHECK(url.scheme() == u"http" && url.host() == base.host() && url.port() == 8080);
    Z7_CHECK(!url.hasQuery() && !url.hasFragment());
    Z7_CHECK(url.path(QUrl::FullyDecoded) == QStringLiteral("/base/download/firmware/") + entry);
    // What goes on the wire names the same file on the same server.
    const QUrl sent(QString::fromLatin1(url.toEncoded()), QUrl::StrictMode);
    Z7_CHECK(sent.host() == base.host() && sent.path(QUrl::FullyDecoded) == url.path(QUrl::FullyDecoded));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    z7::fuzz::startApplication<QCoreApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    z7::fuzz::Input input(data, size);
    const char letter = static_cast<char>(input.byte());
    const qsizetype maxEntries = input.byte() % 8;
    const QByteArray text = input.rest();
    const qsizetype nul = text.indexOf('\0');
    const QByteArray versions = nul < 0 ? text : text.left(nul);
    const QByteArray beta = nul < 0 ? QByteArray() : text.mid(nul + 1);

    serverSetting(QString::fromUtf8(text.left(text.indexOf('\n'))));

    const QStringList lines = catalogueLines(versions, beta);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Z7_CHECK(!lines[i].contains(u'\r') && !lines[i].contains(u'\n'));
        if (i > 0)
            Z7_CHECK(lines[i - 1].compare(lines[i], Qt::CaseInsensitive) <= 0);
    }
    const QStringList entries = firmwareEntries(lines, letter);
    Z7_CHECK(entries.size() <= lines.size());
    const ModemEntries chosen = modemEntries(lines, letter, maxEntries);
    Z7_CHECK(chosen.entries.size() <= maxEntries);
    Z7_CHECK(chosen.entries.size() + chosen.refusedCount + chosen.overLimit == entries.size());
    Z7_CHECK(chosen.refused.size() == std::min(chosen.refusedCount, namesListed));
    for (const QString &refused : chosen.refused)
        Z7_CHECK(!hasControlCharacter(refused));
    for (const QString &entry : chosen.entries) {
        Z7_CHECK(plainNameProblem(entry).isEmpty());
        Z7_CHECK(!entry.isEmpty() && !entry.contains(u'/') && !entry.contains(u'\\') && entry != u"." && entry != u"..");
        Z7_CHECK(!hasControlCharacter(entry));
        fileAddress(entry);
    }
    const QString brief = listedInBrief(chosen.refused, chosen.refusedCount, QStringLiteral(", "));
    Z7_CHECK(chosen.refusedCount == 0 || !brief.isEmpty());
    return 0;
}

/*
 * Starts a network discovery, gathers answers until the time-out and prints them as a table or as
 * JSON. The start method checks the destinations and the listening socket before it asks. A timer
 * then calls report, which groups the detector's lines into one entry per answer block. Each way
 * out goes through finish, where only the first result counts.
 */
#include "cli/discover.h"

#include "core/textutil.h"
#include "netdetect/netdetector.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTimer>

namespace z7::cli {

namespace {
// The fields of an answer's lines (" TYP: KR-330" and so on) by their names.
QMap<QString, QString> answerFields(const QStringList &lines)
{
    QMap<QString, QString> fields;
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        // The split is at the first ": " and the name is lowercased, so " TYP: KR-330" is stored
        // as "typ" with "KR-330". A line that begins with the colon has no name and is skipped; a
        // name that comes twice keeps its last value.
        if (colon > 0)
            fields.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 2).trimmed());
    }
    return fields;
}

struct Found
{
    FoundModem modem;
    QStringList lines;
};
} // namespace

DiscoverRun::DiscoverRun(const CommandLine &line, std::optional<QString> settingsDestinations, Console &console,
                         QObject *parent)
    : QObject(parent)
    , m_line(line)
    , m_destinations(line.to.isEmpty() ? std::move(settingsDestinations) : std::optional<QString>(line.to))
    , m_console(console)
{
}

DiscoverRun::~DiscoverRun() = default;

void DiscoverRun::start()
{
    NetDetectOptions options;
    options.listenPort = static_cast<quint16>(m_line.listenPort);
    options.destinations = m_destinations;
    if (m_destinations && !parseNetDetectDestinations(*m_destinations, options.modemPort)) {
        finish(ExitCode::Usage,
               QStringLiteral("%1 \"%2\" is not a list of IPv4 addresses with optional ports (address[:port], "
                              "comma-separated, plain decimal)")
                   .arg(m_line.to.isEmpty() ? QStringLiteral("settings.ini NetDetectTo") : QStringLiteral("--to"),
                        escapedForDisplay(*m_destinations)));
        return;
    }
    m_detector = std::make_unique<NetDetector>(options);
    if (!m_detector->isListening()) {
        finish(ExitCode::Link, QStringLiteral("cannot listen on UDP port %1 (is another program using it? "
                                              "--listen-port chooses another)")
                                   .arg(m_line.listenPort));
        return;
    }
    m_detector->detect();
    // The first answer does not end the wait, since more modems may follow it.
    QTimer::singleShot(m_line.timeoutMs, this, &DiscoverRun::report);
}

void DiscoverRun::interrupt()
{
    finish(ExitCode::Interrupted, QStringLiteral("discover interrupted"));
}

void DiscoverRun::report()
{
    // The timer still fires after an interrupt, and nothing may be printed then.
    if (m_finished)
        return;
    QList<Found> found;
    // Maps a block number to its index in found, which keeps the modems in the order of their
    // first lines. Lines of blocks 7, 9 and 7 give two entries, and the third line joins entry 0.
    QMap<quint64, qsizetype> blocks;
    for (const NetDetectLine &line : m_detector->lines()) {
        if (!line.modem)
            continue;
        if (!blocks.contains(line.block)) {
            blocks.insert(line.block, found.size());
            found.append({*line.modem, {}});
        }
        found[blocks.value(line.block)].lines.append(line.text);
    }
    QIODevice &out = m_console.out();
    // Stays true when there is no table to print. JSON is written even without an answer, as an
    // empty list.
    bool written = true;
    if (m_line.json) {
        QJsonArray modems;
        for (const Found &modem : found) {
            const auto fields = answerFields(modem.lines);
            modems.append(QJsonObject{{QStringLiteral("host"), modem.modem.host},
                                      {QStringLiteral("port"), modem.modem.tcpPort},
                                      {QStringLiteral("type"), fields.value(QStringLiteral("typ"))},
                                      {QStringLiteral("mac"), fields.value(QStringLiteral("mac"))},
                                      {QStringLiteral("serial"), fields.value(QStringLiteral("sern"))},
                                      {QStringLiteral("call"), fields.value(QStringLiteral("call"))}});
        }
        written = writeWhole(out, QJsonDocument(QJsonObject{{QStringLiteral("modems"), modems}}).toJson(QJsonDocument::Indented));
    } else if (!found.isEmpty()) {
        QString text = QStringLiteral("HOST             PORT   TYPE               MAC                SERIAL            CALL\n");
        for (const Found &modem : found) {
            const auto fields = answerFields(modem.lines);
            // Negative widths align to the left: 16 characters and the space behind them match the
            // 17 that HOST takes in the heading. A longer value is not cut and shifts the rest of
            // its row.
            text += QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                        .arg(escapedForDisplay(modem.modem.host), -16)
                        .arg(modem.modem.tcpPort, -6)
                        .arg(fields.value(QStringLiteral("typ")), -18)
                        .arg(fields.value(QStringLiteral("mac")), -18)
                        .arg(fields.value(QStringLiteral("sern")), -17)
                        .arg(fields.value(QStringLiteral("call")));
        }
        written = writeWhole(out, text.toUtf8());
    }
    // A failed write outranks the other results, even when no modem answered.
    if (!written)
        finish(ExitCode::File, QStringLiteral("discover: the result could not be written: %1").arg(out.errorString()));
    else if (found.isEmpty())
        finish(ExitCode::TimeOut, QStringLiteral("no modem answered within %1 s").arg(m_line.timeoutMs / 1000.0));
    else
        finish(ExitCode::Done);
}

void DiscoverRun::finish(ExitCode code, const QString &message)
{
    if (m_finished)
        return;
    m_finished = true;
    if (!message.isEmpty())
        m_console.message(message);
    // The signal comes from the event loop, so when start fails at once its caller hears of it
    // only after start has returned.
    QTimer::singleShot(0, this, [this, code] { emit finished(code); });
}

} // namespace z7::cli

/*
 * Runs a whole session with the simulated modem (connect, detect, read, write, set the AES key)
 * and compares the trace file with the bytes that really passed. Two independent records serve as
 * the measure: what the simulated side received and what its session put out. The keys are masked
 * in those records in the same way, so the comparison shows both that nothing is missing and that
 * no key reached the file.
 */
#include "link/conversationtrace.h"
#include "modemcmd/modemtools.h"
#include "support/exchangefixture.h"
#include "support/jobs.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

const QByteArray aesKey = "00112233445566778899AABBCCDDEEFF";
const QByteArray newPassKey = "11223344";

// A link session of the simulated modem with its conversation traced.
class TraceOnClockTest : public ::testing::Test, protected test::ExchangeOnClockFixture
{
protected:
    // Finds a row by its key, since its position depends on the sorting; -1 if there is none.
    int rowOf(const QString &key) const
    {
        for (int i = 0; i < table.rowCount(); ++i) {
            if (rowKey(table.row(i).submenu, table.row(i).command) == key)
                return i;
        }
        return -1;
    }

    // The bytes of each direction as the trace's lines hold them, in order.
    static std::pair<QByteArray, QByteArray> tracedBytes(const QByteArray &trace)
    {
        static const QRegularExpression line(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (TX|RX) (.*)$"));
        QByteArray sent;
        QByteArray received;
        // Lines of another form, such as the closing note, are passed over. Joining the pieces
        // makes the result independent of how the bytes were split over lines, and Latin-1 keeps
        // one character per byte.
        for (const QByteArray &text : trace.split('\n')) {
            const QRegularExpressionMatch match = line.match(QString::fromLatin1(text));
            if (match.hasMatch())
                (match.captured(1) == QStringLiteral("TX") ? sent : received) += match.captured(2).toLatin1();
        }
        return {sent, received};
    }

    static QByteArray masked(QByteArray bytes, const QList<QByteArray> &secrets)
    {
        // Masking comes before printable, while the secret still stands in the raw bytes as it was
        // sent.
        for (const QByteArray &secret : secrets)
            bytes.replace(secret, SecretMask::marker);
        return ConversationTrace::printable(bytes);
    }

    // dir is declared before trace: the trace needs its path, and on destruction the trace goes
    // first, before the folder is removed.
    QTemporaryDir dir;
    ConversationTrace trace{sim.link, dir.path(), sim.log};
    QByteArray modemSent;   // what the modem said
    // Connected while the fixture is built, before any test connects, so the modem's first bytes
    // are recorded too.
    QMetaObject::Connection listen = QObject::connect(&sim.side.session, &sim::SimSession::output,
                                                      [this](const QByteArray &bytes) { modemSent += bytes; });
    ModemTools &tools = sim.modem.tools();
};

TEST_F(TraceOnClockTest, IdentifyReadAndWriteAreTracedByteForByteWithTheKeysMasked)
{
    ASSERT_TRUE(sim.connect());
    // A copy taken before the write, which replaces the key in the modem; the old one is still
    // needed for the checks below.
    const QByteArray passKey = sim.simulated().identity.passKey;
    ASSERT_EQ(test::detectModem(sim.modem, sim), true);
    exchange.readParameters();
    ASSERT_TRUE(sim.runUntil([this] { return !exchange.isRunning(); }, test::ClockMs{20000}));
    ASSERT_EQ(table.rowCount(), 99);
    table.setValue(rowOf(QStringLiteral("BT PASSKEY")), QString::fromLatin1(newPassKey));
    table.setValue(rowOf(QStringLiteral("CSDelay")), QStringLiteral("17"));
    sim.dialogs.confirmAnswers = {true};   // store them
    exchange.writeParameters();
    ASSERT_TRUE(sim.runUntil([this] { return !exchange.isRunning(); }, test::ClockMs{20000}));
    ASSERT_EQ(sim.simulated().identity.passKey, newPassKey);
    // The key reaches the tool by way of the clipboard.
    sim.dialogs.clipboard = QString::fromLatin1(aesKey);
    sim.dialogs.confirmAnswers = {true};
    tools.initialAesKey();
    ASSERT_TRUE(sim.runUntil([this] { return !tools.aesKeyJob().isRunning(); }, test::ClockMs{10000}));
    ASSERT_EQ(sim.simulated().aesKey(), aesKey);
    const QString file = trace.fileName();
    ASSERT_FALSE(file.isEmpty());
    // Closing the link adds the trace's last line, so it comes before the file is read.
    sim.link.closeModem();

    const QByteArray content = test::readFile(file);
    const auto [sent, received] = tracedBytes(content);
    // The lists differ by direction: the old passkey is only ever told by the modem during the
    // read, the AES key only sent to it, and the new passkey goes out and comes back in the
    // answer.
    EXPECT_EQ(sent, masked(sim.side.received, {aesKey, newPassKey}));
    EXPECT_EQ(received, masked(modemSent, {passKey, newPassKey}));
    EXPECT_TRUE(sent.contains("^[AESKEY <masked>^M"));
    EXPECT_TRUE(received.contains("Bluetooth passkey: <masked>^M^J"));
    // Searches the whole file, including lines that tracedBytes passes over.
    for (const QByteArray &secret : {aesKey, passKey, newPassKey})
        EXPECT_FALSE(content.contains(secret)) << secret.constData();
    EXPECT_TRUE(content.endsWith(" the link closed\n"));
}

} // namespace
} // namespace z7

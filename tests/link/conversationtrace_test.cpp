/*
 * Checks the record kept of a modem conversation, from the bytes up to the files. SecretMask is a
 * stream filter that replaces the value after a key word and keeps its state between calls;
 * ConversationTrace writes sent and received bytes to a text file in readable form, with such keys
 * hidden. A trace file begins with a byte and ends when the link reports that it closed, and the
 * next byte begins another. The tests set the clock by hand, so line times and file names can be
 * compared exactly.
 */
#include "core/eventlog.h"
#include "link/conversationtrace.h"
#include "link/modemlink.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

struct MaskCase
{
    // Becomes part of the test's name, so it may hold just letters, digits and underscores.
    const char *name;
    QByteArray in;
    QByteArray out;
};

void PrintTo(const MaskCase &c, std::ostream *out)
{
    *out << c.name;
}

class SecretMaskTest : public ::testing::TestWithParam<MaskCase>
{
};

// Whole, and one byte at a time as the terminal sends typed keys: the same.
TEST_P(SecretMaskTest, HidesTheKeyHoweverItIsCut)
{
    // The two masks are separate objects because each remembers how far into a word or key it is;
    // sharing one would carry the end of the first run into the second.
    SecretMask whole;
    EXPECT_EQ(whole.pass(GetParam().in), GetParam().out);
    SecretMask byByte;
    QByteArray out;
    for (const char byte : GetParam().in)
        out += byByte.pass(QByteArray(1, byte));
    // The marker must appear once for a key, not once for each byte of it.
    EXPECT_EQ(out, GetParam().out);
}

// The literals are split after \x1b because a hex escape takes in all hex digits that follow:
// "\x1bAE" would be one escape, not ESC and AE. Case is ignored, and the blanks before the key are
// kept. A backspace takes back the wrong Z for the match, though all the typed bytes still pass.
// The key ends at a line end or at ESC, which pass too; KEY alone is no key word.
INSTANTIATE_TEST_SUITE_P(
    Cases, SecretMaskTest,
    ::testing::Values(
        MaskCase{"AesKeyFrame", "\x1b" "AESKEY 00112233AABB\r", "\x1b" "AESKEY <masked>\r"},
        MaskCase{"AesKeyTypedInLowerCase", "aeskey  s3cr3t\r\nnext", "aeskey  <masked>\r\nnext"},
        MaskCase{"PassKeyAnswer", "\r\nBluetooth passkey: 48151623\r\ncmd: ", "\r\nBluetooth passkey: <masked>\r\ncmd: "},
        MaskCase{"PassKeySetting", "\x1b" "BT PASSKEY 1234\r\r", "\x1b" "BT PASSKEY <masked>\r\r"},
        MaskCase{"PassKeyQueryHasNothingToHide", "\x1b" "BT PASSKEY\r\r", "\x1b" "BT PASSKEY\r\r"},
        MaskCase{"WordTypedWithABackspace", "AESKEZ\bY 99\r", "AESKEZ\bY <masked>\r"},
        MaskCase{"KeyEndsWithEscape", "AESKEY 12\x1b" "ST 0\r", "AESKEY <masked>\x1b" "ST 0\r"},
        MaskCase{"OtherTextPasses", "ADECoder All: ON\r\nKEY 5\r\n", "ADECoder All: ON\r\nKEY 5\r\n"}),
    [](const ::testing::TestParamInfo<MaskCase> &param) { return std::string(param.param.name); });

// What goes to the modem ends its key with the next command, not the line:
// a key copied with a line break inside is hidden whole.
struct KeyRunCase
{
    const char *name;
    QByteArray in;
    QByteArray out;
};

void PrintTo(const KeyRunCase &c, std::ostream *out)
{
    *out << c.name;
}

class SentKeyTest : public ::testing::TestWithParam<KeyRunCase>
{
};

// Uses the other end rule: a CR or LF does not end the key, ESC does.
TEST_P(SentKeyTest, IsHiddenUpToTheNextCommand)
{
    SecretMask whole(SecretMask::KeyEnd::NextCommand);
    EXPECT_EQ(whole.pass(GetParam().in), GetParam().out);
    SecretMask byByte(SecretMask::KeyEnd::NextCommand);
    QByteArray out;
    for (const char byte : GetParam().in)
        out += byByte.pass(QByteArray(1, byte));
    EXPECT_EQ(out, GetParam().out);
}

// Line breaks pass even inside a key, while its text is replaced by one marker: 0011 CR 2233 CR
// gives the marker and two CRs, and the ESC after them ends the key. Without an ESC the hiding
// goes on, so the typed VER ## disappears as well. A CR directly after PASSKEY means that no key
// follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, SentKeyTest,
    ::testing::Values(
        KeyRunCase{"AesKeyWithACrInside", "\x1b" "AESKEY 0011\r2233\r\x1b" "ST 0\r",
                   "\x1b" "AESKEY <masked>\r\r\x1b" "ST 0\r"},
        KeyRunCase{"AesKeyWithLineFeedsInside", "\x1b" "AESKEY 00\n11\r\n22\r", "\x1b" "AESKEY <masked>\n\r\n\r"},
        KeyRunCase{"TypedOnTheTerminalWithoutACommandFrame", "PASSKEY 1234\rVER ##\r", "PASSKEY <masked>\r\r"},
        KeyRunCase{"PassKeySettingThenTheNextCommand", "\x1b" "BT PASSKEY 1234\r\r\x1b" "MYcall X\r\r",
                   "\x1b" "BT PASSKEY <masked>\r\r\x1b" "MYcall X\r\r"},
        KeyRunCase{"PassKeyQueryHasNothingToHide", "\x1b" "BT PASSKEY\r\r\x1b" "MYcall\r\r", "\x1b" "BT PASSKEY\r\r\x1b" "MYcall\r\r"}),
    [](const ::testing::TestParamInfo<KeyRunCase> &param) { return std::string(param.param.name); });

TEST(TracePrintable, ControlBytesAsTheTerminalShowsThemAndTheRestUnambiguous)
{
    // A control byte is shown as ^ and the character 0x40 above it: 0x1B gives ^[ and 0x01 gives
    // ^A, with ^? for 0x7F. A real $ or ^ is written as its hex code, since both begin an escaped
    // form and could be mistaken for one. The length 16 counts the bytes of the literal.
    EXPECT_EQ(ConversationTrace::printable(QByteArray("\x1b" "VER ##\r\n\x01\x1f\x7f$^\xe9~", 16)),
              QByteArray("^[VER ##^M^J^A^_^?[$24][$5E][$E9]~"));
}

class ConversationTraceTest : public ::testing::Test
{
protected:
    ConversationTraceTest()
    {
        // The trace asks for the time through this function, so advance moves its clock without
        // any waiting.
        trace.setNow([this] { return now; });
        link.setComLan(clLan);
        link.setLanHost(QStringLiteral("127.0.0.1"));
    }

    QString path(const QString &name) const { return dir.filePath(name); }
    // Reads the file while the trace still has it open, so each call must have brought its bytes
    // to the file by the time it returns.
    QStringList lines() const { return QString::fromLatin1(test::readFile(trace.fileName())).split(u'\n'); }
    void advance(int ms) { now = now.addMSecs(ms); }

    // The order matters: link takes log and dialogs, and trace takes link, the folder and log.
    // Destruction runs backwards, so the trace goes before all that it refers to.
    QTemporaryDir dir;
    EventLog log;
    test::ScriptedDialogs dialogs;
    ModemLink link{log, dialogs};
    QDateTime now{QDate(2025, 3, 1), QTime(14, 2, 9, 5)};
    ConversationTrace trace{link, dir.path(), log};
};

// A line keeps the time of its first byte: the two parts of VER ## share 09.005 although the
// second came 1 ms later. The reply follows at 09.026 and the next command at 09.029. A CR LF
// inside the data does not start a new trace line; a change of direction does.
TEST_F(ConversationTraceTest, OneLinePerDirectionChangeWithTheTimeToTheMillisecond)
{
    trace.sent("\x1bVER ");
    advance(1);
    trace.sent("##\r");
    advance(20);
    trace.received("\r\nKR-330\r\n");
    trace.received("cmd: ");
    advance(3);
    trace.sent("\x1bSAP\r");
    ASSERT_EQ(trace.fileName(), path(QStringLiteral("trace-20250301-140209.txt")));
    const QStringList got = lines();
    // Two heading lines and three data lines. There is no empty sixth entry, since the last line
    // has no line end until something follows it.
    ASSERT_EQ(got.size(), 5);
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("Z7config conversation trace of LAN port control (127.0.0.1)")));
    EXPECT_EQ(got[2], QStringLiteral("14:02:09.005 TX ^[VER ##^M"));
    EXPECT_EQ(got[3], QStringLiteral("14:02:09.026 RX ^M^JKR-330^M^Jcmd: "));
    EXPECT_EQ(got[4], QStringLiteral("14:02:09.029 TX ^[SAP^M"));
    EXPECT_TRUE(log.lines().isEmpty());
}

// The AES job sends the key as one command frame; a key with a line break
// inside never shows its second part, and the trace is its owner's only.
TEST_F(ConversationTraceTest, AKeyWithALineBreakInsideIsHiddenWholeInAPrivateFile)
{
    // The first CR inside the key does not end it, so 44556677 is hidden too and just its CR is
    // left.
    trace.sent("\x1b\r\x1b\r\x1bST 0\r\x1b" "AESKEY 00112233\r44556677\r");
    advance(5);
    trace.received("\r\ncmd: \r\n*** ERROR: unknown command\r\ncmd: ");
    advance(5);
    // The ESC of this command ends the hidden key, which is why VER ## can be read again.
    trace.sent("\x1bVER ##\r");
    const QByteArray content = test::readFile(trace.fileName());
    EXPECT_FALSE(content.contains("0011")) << content.toStdString();
    EXPECT_FALSE(content.contains("4455")) << content.toStdString();
    EXPECT_TRUE(content.contains("TX ^[^M^[^M^[ST 0^M^[AESKEY <masked>^M^M\n")) << content.toStdString();
    EXPECT_TRUE(content.contains("TX ^[VER ##^M")) << content.toStdString();
}

// Traces are the owner's only: the folder 0700 (also one made before with
// other rights) and each trace 0600.
TEST_F(ConversationTraceTest, TracesArePrivate)
{
    const QString folder = path(QStringLiteral("log"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Rights are set explicitly because those given by mkdir depend on the umask.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                   | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    ASSERT_EQ(test::fileMode(folder), 0755U);
    ConversationTrace inLog(link, folder, log);
    // A byte has to be sent first: it makes the trace open its file and tighten the folder.
    inLog.sent("A");
    EXPECT_EQ(test::fileMode(folder), 0700U);
    EXPECT_EQ(test::fileMode(inLog.fileName()), 0600U);
    // Here even the parent folder is missing, so the whole path has to be created.
    ConversationTrace inNew(link, path(QStringLiteral("new/log")), log);
    inNew.sent("A");
    EXPECT_EQ(test::fileMode(path(QStringLiteral("new/log"))), 0700U);
    EXPECT_EQ(test::fileMode(inNew.fileName()), 0600U);
}

TEST_F(ConversationTraceTest, APauseOrALongRunStartsANewLine)
{
    trace.received("status 1\r\n");
    // A gap of exactly pauseMs is already a pause. The times expected below show it to be one
    // second.
    advance(ConversationTrace::pauseMs);
    trace.received("status 2\r\n");
    // No time has passed, but the open line already holds the 10 bytes of status 2 with its line
    // end, so this run would exceed the limit and gets a line of its own, which it fills exactly.
    trace.received(QByteArray(ConversationTrace::maxLineBytes, 'x'));
    const QStringList got = lines();
    ASSERT_EQ(got.size(), 5);
    EXPECT_EQ(got[2], QStringLiteral("14:02:09.005 RX status 1^M^J"));
    EXPECT_EQ(got[3], QStringLiteral("14:02:10.005 RX status 2^M^J"));
    EXPECT_EQ(got[4], QStringLiteral("14:02:10.005 RX ") + QString(ConversationTrace::maxLineBytes, u'x'));
}

TEST_F(ConversationTraceTest, TheLinkClosingEndsTheFileAndTheNextByteBeginsAnother)
{
    trace.sent("A");
    const QString first = trace.fileName();
    // Emits the link's own signal, which is enough for the trace; no connection is needed.
    emit link.linkStateChanged(false);
    EXPECT_TRUE(trace.fileName().isEmpty());
    EXPECT_TRUE(test::readFile(first).endsWith("14:02:09.005 the link closed\n"));
    advance(1000);
    trace.sent("B");
    EXPECT_EQ(trace.fileName(), path(QStringLiteral("trace-20250301-140210.txt")));
    // Sets the clock back to the second of the first file. Its name is taken, so the next trace
    // gets the suffix -2 and does not overwrite it.
    advance(-1000);
    emit link.linkStateChanged(false);
    trace.sent("C");   // a session in the same second as an earlier one
    EXPECT_EQ(trace.fileName(), path(QStringLiteral("trace-20250301-140209-2.txt")));
}

TEST_F(ConversationTraceTest, ATraceStopsAtItsLimitAndSaysSo)
{
    const QByteArray block(64 * 1024, 'y');
    // With 4 MiB as the limit, the <= gives 65 blocks of 64 KiB, one more than fits even without
    // headings and times.
    for (qint64 sent = 0; sent <= ConversationTrace::maxTraceBytes; sent += block.size())
        trace.sent(block);
    trace.received("after the limit");
    const QByteArray content = test::readFile(path(QStringLiteral("trace-20250301-140209.txt")));
    // The closing note counts towards the limit, so room for it has to be kept back while data is
    // written.
    EXPECT_LE(content.size(), ConversationTrace::maxTraceBytes);
    EXPECT_TRUE(content.endsWith("\n[the trace stops here: it has reached 4 MiB]\n"));
    EXPECT_FALSE(content.contains("after the limit"));
}

TEST_F(ConversationTraceTest, TheNewestTwentyTracesAreKept)
{
    // With the trace begun below there are 26 files. Twenty stay: the new one and days 7 to 25, so
    // days 1 to 6 are deleted. The zero-padded names sort by time.
    for (int day = 1; day <= 25; ++day)
        test::writeFile(path(QStringLiteral("trace-202502%1-120000.txt").arg(day, 2, 10, QLatin1Char('0'))), "old");
    // Its name does not fit the trace pattern, so the tidying must leave it alone.
    test::writeFile(path(QStringLiteral("modem.log")), "a saved modem log");
    trace.sent("A");
    const QStringList traces = QDir(dir.path()).entryList({QStringLiteral("trace-*.txt")}, QDir::Files, QDir::Name);
    ASSERT_EQ(traces.size(), ConversationTrace::keptTraces);
    EXPECT_EQ(traces.first(), QStringLiteral("trace-20250207-120000.txt"));
    EXPECT_EQ(traces.last(), QStringLiteral("trace-20250301-140209.txt"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("modem.log"))));
}

TEST_F(ConversationTraceTest, AFolderThatCannotBeWrittenIsNamedOnceInTheEventLog)
{
    ConversationTrace blocked(link, path(QStringLiteral("file/log")), log);
    // An ordinary file takes the place of the parent folder, so file/log cannot be created. The
    // trace object exists already: the failure comes with the first byte, and the second one must
    // not report it again.
    test::writeFile(path(QStringLiteral("file")), "a file where the folder should be");
    blocked.sent("A");
    blocked.received("B");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().contains(QStringLiteral("TRACE: cannot write ")));
}

} // namespace
} // namespace z7

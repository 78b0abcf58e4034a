// What a modem or a file sends must never crash the parsers, whatever it is.
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "params/description.h"
#include "params/setfile.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

// Random text made mostly of the characters the grammars care about.
class RandomText
{
public:
    // Gives 0 to maxLength - 1 characters, so empty text occurs too. maxLength must be above zero
    // because it is used as a divisor. About one character in five is an arbitrary byte.
    QByteArray next(int maxLength)
    {
        static const QByteArray alphabet = "#:;\"'()<>\r\n \x1b\xff\x00" "0123456789ABCHIKXZcmd: abc";
        QByteArray text;
        const int length = static_cast<int>(step() % static_cast<quint32>(maxLength));
        for (int i = 0; i < length; ++i)
            text.append(step() % 5 == 0 ? static_cast<char>(step() & 0xFF) : alphabet[step() % alphabet.size()]);
        return text;
    }

private:
    // A linear congruential generator that relies on unsigned overflow wrapping at 32 bits. The
    // low 8 bits are dropped because they repeat after short periods.
    quint32 step()
    {
        m_seed = m_seed * 1664525U + 1013904223U;
        return m_seed >> 8;
    }
    // A fixed start value makes each run produce the same texts, so a failure can be repeated.
    quint32 m_seed = 20261216;
};

TEST(RandomInput, IdentificationAnswersNeverBreakTheParse)
{
    RandomText random;
    for (int i = 0; i < 3000; ++i) {
        TModemData data;
        const QByteArray answer = "cmd: #0:" + random.next(120) + "\r\nSerial number: " + random.next(30);
        parseIdentification(answer, defaultIdentificationMask, data);
        // 12 is the highest type the model letters give, and a type of 0 must go together with an
        // empty file extension.
        EXPECT_LE(data.bytKvtTyp, 12);
        EXPECT_EQ(data.bytKvtTyp == 0, data.astrFlashFileExt.isEmpty());
    }
}

TEST(RandomInput, AnswersReduceToOneLineValues)
{
    RandomText random;
    const DescriptionIndex index(builtInDescriptionTable());
    const QByteArray commands[] = {"Listen", "PACket Baud", "MYLevel", "MYcall", "NOSUCH", ""};
    for (int i = 0; i < 3000; ++i) {
        // Each command gets 500 of the 3000 texts, among them an unknown name and an empty one.
        const QByteArray &command = commands[i % 6];
        const QByteArray value = extractAnswerValue(index, command, random.next(200));
        EXPECT_FALSE(value.contains('\r') || value.contains('\n'));
        if (command != "PACket Baud") {   // its unmapped line is returned as it came
            EXPECT_EQ(value, value.trimmed());
        }
    }
}

TEST(RandomInput, SetFileLinesGiveFieldsFromTheLine)
{
    RandomText random;
    for (int i = 0; i < 3000; ++i) {
        // Latin-1 turns each byte into one character, so the lengths can be compared.
        const QString line = QString::fromLatin1(random.next(80));
        // Fields beyond the end of a short line are asked for as well.
        for (int field = 0; field < 5; ++field)
            EXPECT_LE(csvField(field, line).size(), line.size());
    }
}

} // namespace
} // namespace z7

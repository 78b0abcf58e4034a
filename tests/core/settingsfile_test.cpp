/*
 * Checks how the program's settings travel to an INI-style file and back. The fields are optional:
 * loadSettings leaves a field empty when its key is missing or its value unusable, and
 * saveSettings writes no line for an empty field. The tests use a temporary folder of their own
 * and compare the raw bytes on disk as well as the loaded values. A file that cannot be written
 * raises FileError.
 */
#include "core/fileutil.h"
#include "core/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/testutil.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

TEST(SettingsFile, WritesSectionsAndKeysInTheirOrder)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    AppSettings settings;
    settings.mainLeft = 12;
    settings.mainTop = -3;
    settings.comLan = 1;
    settings.comPort = -1;
    settings.lanHost = QStringLiteral("192.168.1.20");
    settings.lanPort = 3000;
    settings.comDevice = QStringLiteral("/dev/ttyUSB0");
    saveSettings(name, settings);
    // The comparison is byte for byte: CRLF line ends, no blank line between sections, and no
    // Trace or Backup line, since those two were not set.
    EXPECT_EQ(test::readFile(name), QByteArray("[PRG]\r\nMainLeft=12\r\nMainTop=-3\r\n"
                                        "[MDM]\r\nComLan=1\r\nComPort=-1\r\nLanHost=192.168.1.20\r\nLanPort=3000\r\n"
                                        "ComDevice=/dev/ttyUSB0\r\n"));

    const AppSettings back = loadSettings(name);
    EXPECT_EQ(back.mainLeft, settings.mainLeft);
    EXPECT_EQ(back.mainTop, settings.mainTop);
    EXPECT_EQ(back.comLan, settings.comLan);
    EXPECT_EQ(back.comPort, settings.comPort);
    EXPECT_EQ(back.lanHost, settings.lanHost);
    EXPECT_EQ(back.lanPort, settings.lanPort);
    EXPECT_EQ(back.comDevice, settings.comDevice);
}

TEST(SettingsFile, MissingFileAndNonIntegersCountAsMissing)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    EXPECT_FALSE(loadSettings(name).comLan.has_value());
    // Section and key names match in any case and a bare \n ends a line. "x1" and the empty
    // MainLeft are no integers, so they load as if absent, while the good keys between them still
    // count.
    test::writeFile(name, "[mdm]\nComLan = x1\nlanport=3001\nComPort=7\n[PRG]\nMainLeft=\n");
    const AppSettings settings = loadSettings(name);
    EXPECT_FALSE(settings.comLan.has_value());
    EXPECT_EQ(settings.lanPort, 3001);
    EXPECT_EQ(settings.comPort, 7);
    EXPECT_FALSE(settings.mainLeft.has_value());
    EXPECT_FALSE(settings.lanHost.has_value());
}

TEST(SettingsFile, TraceAndBackupAreOnUnlessZeroAndKeptWhenSet)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    // There is no file yet, so trace is empty, and switchedOn takes empty as on.
    EXPECT_TRUE(switchedOn(loadSettings(name).trace));
    test::writeFile(name, "[MDM]\r\nTrace=0\r\nBackup=1\r\n");
    AppSettings settings = loadSettings(name);
    EXPECT_FALSE(switchedOn(settings.trace));
    EXPECT_TRUE(switchedOn(settings.backup));
    settings.backup = 0;
    saveSettings(name, settings);
    // Backup alone was changed; the Trace=0 that came from the file has to survive the round trip.
    EXPECT_TRUE(test::readFile(name).endsWith("\r\nTrace=0\r\nBackup=0\r\n"));
    const QString plain = dir.filePath(QStringLiteral("plain.ini"));
    saveSettings(plain, AppSettings());
    EXPECT_FALSE(test::readFile(plain).contains("Trace"));
}

struct PortCase
{
    const char *value;
    // Empty when the value has to be ignored.
    std::optional<int> loaded;
};

void PrintTo(const PortCase &c, std::ostream *out)
{
    *out << '"' << c.value << '"';
}

class LanPortTest : public ::testing::TestWithParam<PortCase>
{
};

TEST_P(LanPortTest, OnlyATcpPortIsTaken)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    test::writeFile(name, QByteArray("[MDM]\r\nComLan=1\r\nLanPort=") + GetParam().value + "\r\nLanHost=modem\r\n");
    const AppSettings settings = loadSettings(name);
    EXPECT_EQ(settings.lanPort, GetParam().loaded);
    EXPECT_EQ(settings.lanHost, QStringLiteral("modem"));   // the keys around it still count
}

// The edges are 1 and 65535. 4294970296 is 2^32 + 3000: a reader that kept the low 32 bits would
// take it for the valid port 3000.
INSTANTIATE_TEST_SUITE_P(Values, LanPortTest,
                         ::testing::Values(PortCase{"0", std::nullopt}, PortCase{"65536", std::nullopt},
                                           PortCase{"99999", std::nullopt}, PortCase{"", std::nullopt},
                                           PortCase{"-1", std::nullopt}, PortCase{"4294970296", std::nullopt},
                                           PortCase{"1", 1}, PortCase{"65535", 65535}, PortCase{"3000", 3000}));

TEST(SettingsFile, UnwritableFileRaises)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    QDir().mkpath(name);   // a folder where the file should be: fails for every user
    EXPECT_THROW(saveSettings(name, AppSettings{}), FileError);
}

} // namespace
} // namespace z7

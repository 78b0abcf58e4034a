/*
 * Runs a whole program start and close on temporary folders and checks what the run reports and
 * what it leaves on disk. chooseAppDir picks the folder for the program's files, startAndClose
 * builds core and window on it, and the returned messages are compared with the expected list. The
 * same folder is used for a second run, so the order of the two calls matters.
 */
#include "app/appcore.h"
#include "app/frmmain.h"
#include "core/appdir.h"
#include "support/eventlines.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// Starts the program on a program folder as main() does and closes it again;
// returns the event log of that run.
class FirstStartTest : public ::testing::Test
{
protected:
    QStringList startAndClose(const QString &appDir, const QString &executableDir)
    {
        NetDetectOptions loopback;
        // By socket convention port 0 lets the system pick a free port, and the loopback addresses
        // keep this traffic on the machine.
        loopback.listenPort = 0;
        loopback.listenAddress = QHostAddress(QHostAddress::LocalHost);
        loopback.destinations = QStringLiteral("127.0.0.1:9");
        AppCore core(appDir, dialogs, std::make_unique<test::FixedPorts>(), loopback);
        TfrmMain window(core);
        core.noteFirstStart(executableDir);
        // Taken before close(), so lines logged while closing are not in the result.
        const QStringList lines = test::eventMessages(core.eventLog());
        EXPECT_TRUE(window.close());
        return lines;
    }

    QTemporaryDir userData;
    QTemporaryDir programDir;
    test::ScriptedDialogs dialogs;
};

TEST_F(FirstStartTest, InstalledProgramSaysWhereItsFilesAreOnItsFirstStartOnly)
{
    // An installed program cannot keep its files beside itself.
    const QString appDir = chooseAppDir(QStringLiteral("/usr/bin"), userData.filePath(QStringLiteral("Z7config")));
    // The folder goes in without a trailing slash and comes back with one, which lets the test
    // append file names directly.
    ASSERT_EQ(appDir, userData.filePath(QStringLiteral("Z7config/")));

    EXPECT_EQ(startAndClose(appDir, QStringLiteral("/usr/bin")),
              QStringList{QStringLiteral("0FIRST START: settings.ini and the folders log, settings and webupdate are kept in ")
                          + appDir});
    EXPECT_TRUE(QFile::exists(appDir + QStringLiteral("settings.ini")));
    EXPECT_EQ(startAndClose(appDir, QStringLiteral("/usr/bin")), QStringList{});
    EXPECT_EQ(test::fileMode(appDir + QStringLiteral("log")), 0700U);
    EXPECT_EQ(test::fileMode(appDir + QStringLiteral("settings")), 0700U);
}

TEST_F(FirstStartTest, ProgramKeepingItsFilesBesideItselfSaysNothing)
{
    const QString appDir = chooseAppDir(programDir.path(), userData.filePath(QStringLiteral("Z7config")));
    ASSERT_EQ(appDir, programDir.path() + u'/');
    // Folders an earlier version made for everyone to read become the owner's only.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                          | QFile::ReadOther | QFile::ExeOther;
    for (const char *folder : {"log", "settings"}) {
        ASSERT_TRUE(QDir().mkdir(appDir + QLatin1String(folder)));
        ASSERT_TRUE(QFile::setPermissions(appDir + QLatin1String(folder), everyone));
    }
    EXPECT_EQ(startAndClose(appDir, programDir.path()), QStringList{});
    EXPECT_EQ(test::fileMode(appDir + QStringLiteral("log")), 0700U);
    EXPECT_EQ(test::fileMode(appDir + QStringLiteral("settings")), 0700U);
}

} // namespace
} // namespace z7

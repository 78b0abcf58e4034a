#include "app/appcore.h"
#include "app/frmmain.h"
#include "core/appdir.h"
#include "support/eventlines.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"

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
        loopback.listenPort = 0;
        loopback.listenAddress = QHostAddress(QHostAddress::LocalHost);
        loopback.destinations = QStringLiteral("127.0.0.1:9");
        AppCore core(appDir, dialogs, std::make_unique<test::FixedPorts>(), loopback);
        TfrmMain window(core);
        core.noteFirstStart(executableDir);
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
    ASSERT_EQ(appDir, userData.filePath(QStringLiteral("Z7config/")));

    EXPECT_EQ(startAndClose(appDir, QStringLiteral("/usr/bin")),
              QStringList{QStringLiteral("0FIRST START: settings.ini and the folders log, settings and webupdate are kept in ")
                          + appDir});
    EXPECT_TRUE(QFile::exists(appDir + QStringLiteral("settings.ini")));
    EXPECT_EQ(startAndClose(appDir, QStringLiteral("/usr/bin")), QStringList{});
}

TEST_F(FirstStartTest, ProgramKeepingItsFilesBesideItselfSaysNothing)
{
    const QString appDir = chooseAppDir(programDir.path(), userData.filePath(QStringLiteral("Z7config")));
    ASSERT_EQ(appDir, programDir.path() + u'/');
    EXPECT_EQ(startAndClose(appDir, programDir.path()), QStringList{});
}

} // namespace
} // namespace z7

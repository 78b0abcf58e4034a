#include "core/appdir.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// A program folder that can be written keeps the files beside the program
// (a portable install); one below Program Files sends them to the user's
// local data folder, even where it could be written (as under Wine).
TEST(AppDirWin, PortableBesideTheProgramInstalledInTheUsersFolder)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString userData = work.filePath(QStringLiteral("Local/Z7config"));
    const QString portable = work.filePath(QStringLiteral("portable"));
    ASSERT_TRUE(QDir().mkpath(portable));
    EXPECT_EQ(chooseAppDir(portable, userData), portable + u'/');
    EXPECT_FALSE(QDir(userData).exists());

    const QString programFiles = QDir::fromNativeSeparators(qEnvironmentVariable("ProgramFiles"));
    ASSERT_FALSE(programFiles.isEmpty());
    const QString installed = programFiles + QStringLiteral("/Z7configTest");
    ASSERT_TRUE(QDir().mkpath(installed));
    EXPECT_EQ(chooseAppDir(installed, userData), userData + u'/');
    EXPECT_TRUE(QDir(userData).exists());
    QDir(installed).removeRecursively();
}

TEST(AppDirWin, AMissingFolderIsNotPortable)
{
    QTemporaryDir work;
    EXPECT_FALSE(isPortableFolder(work.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(isPortableFolder(work.path()));
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty()) << "the write probe stayed behind";
}

} // namespace
} // namespace z7

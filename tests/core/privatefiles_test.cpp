#include "core/fileutil.h"
#include "support/testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// File modes are POSIX's: on Windows the user's data folder keeps them
// private through its own access list.
namespace z7 {
namespace {

// The program's private folders and files: the owner's only, also when
// they were there before with other rights.
TEST(PrivateFiles, AreTheOwnersOnly)
{
    const QTemporaryDir dir;
    const auto path = [&dir](const QString &relative) { return dir.filePath(relative); };
    const QString folder = path(QStringLiteral("app/log"));
    ASSERT_TRUE(makePrivateFolder(folder));
    EXPECT_EQ(test::fileMode(folder), 0700U);
    EXPECT_EQ(test::fileMode(path(QStringLiteral("app"))), 0700U);   // made for it, so private too
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                  | QFile::ExeOther));
    ASSERT_TRUE(makePrivateFolder(folder));
    EXPECT_EQ(test::fileMode(folder), 0700U);

    const QString saved = path(QStringLiteral("app/log/saved.txt"));
    test::writeFile(saved, "before");
    ASSERT_TRUE(QFile::setPermissions(saved, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    savePrivateBytes("after", saved);
    EXPECT_EQ(test::readFile(saved), QByteArray("after"));
    EXPECT_EQ(test::fileMode(saved), 0600U);
    savePrivateBytes("new", path(QStringLiteral("app/log/new.txt")));
    EXPECT_EQ(test::fileMode(path(QStringLiteral("app/log/new.txt"))), 0600U);

    QFile opened(path(QStringLiteral("app/log/opened.txt")));
    ASSERT_TRUE(openPrivateFile(opened, QIODevice::WriteOnly | QIODevice::NewOnly));
    EXPECT_EQ(test::fileMode(opened.fileName()), 0600U);

    test::writeFile(path(QStringLiteral("plain")), "a file where the folder should be");
    EXPECT_FALSE(makePrivateFolder(path(QStringLiteral("plain/sub"))));
}

} // namespace
} // namespace z7

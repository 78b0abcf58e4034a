/*
 * Starts the whole program on a temporary folder with a given settings.ini and checks what the
 * firmware part makes of it. Program writes the file, builds AppCore on that folder and the main
 * window on AppCore. The tests then question both, or close the window and read back what was
 * saved.
 */
#include "app/appcore.h"
#include "app/frmmain.h"
#include "controls/pagecontrolex.h"
#include "core/settingsfile.h"
#include "firmware/firmwarepage.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// The program with a settings.ini of the test's own.
struct Program
{
    explicit Program(const QByteArray &settings)
    {
        // AppCore is built on this folder below, so the file has to be there first.
        test::writeFile(dir.filePath(QStringLiteral("settings.ini")), settings);
        NetDetectOptions netDetect;   // on loopback only, on a free port
        netDetect.listenPort = 0;
        netDetect.listenAddress = QHostAddress(QHostAddress::LocalHost);
        netDetect.destinations = QStringLiteral("127.0.0.1:9");
        core = std::make_unique<AppCore>(dir.path(), dialogs, std::make_unique<test::FixedPorts>(QList<SerialDeviceInfo>{}),
                                         std::move(netDetect));
        window = std::make_unique<TfrmMain>(*core);
    }
    // Closes the window first, so call it after the checks that need the window open.
    QByteArray savedSettings()
    {
        window->close();
        return test::readFile(dir.filePath(QStringLiteral("settings.ini")));
    }

    // The order matters: members are destroyed from the last one up, so the window goes before the
    // core it was built on, and the folder goes last.
    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<TfrmMain> window;
};

TEST(FirmwareSetting, TheServerIsUnsetUnlessSettingsIniNamesIt)
{
    Program plain("[MDM]\r\nComLan=1\r\n");
    EXPECT_FALSE(plain.core->webUpdate().hasServer());
    // A server that is not set must not turn into an empty line in the saved file.
    EXPECT_FALSE(plain.savedSettings().contains("FirmwareServer"));

    Program set("[MDM]\r\nFirmwareServer=http://127.0.0.1:8080\r\n");
    EXPECT_EQ(set.core->webUpdate().server(), QUrl(QStringLiteral("http://127.0.0.1:8080")));
    // The download folder lies beside settings.ini and ends in a slash, so that an entry's name
    // can be appended to it.
    EXPECT_EQ(set.core->webUpdate().webUpdateFolder(), set.dir.filePath(QStringLiteral("webupdate/")));
    // The program keeps the line when it saves its settings on closing.
    EXPECT_TRUE(set.savedSettings().contains("\r\nFirmwareServer=http://127.0.0.1:8080\r\n"));
    EXPECT_EQ(loadSettings(set.dir.filePath(QStringLiteral("settings.ini"))).firmwareServer,
              QStringLiteral("http://127.0.0.1:8080"));
}

TEST(FirmwareSetting, TheFirmwarePageStartsWithItsHint)
{
    Program program("");
    FirmwarePage &page = program.window->firmwarePage();
    EXPECT_EQ(page.parentWidget()->objectName(), QStringLiteral("tabUpdateFw"));
    const auto *list = page.findChild<QComboBox *>(QStringLiteral("acbxFirmFile"));
    EXPECT_EQ(list->currentText(),
              QStringLiteral("Please click 'get firmware list' button to load firmware list from web server!"));
    EXPECT_FALSE(list->isEnabled());
    EXPECT_TRUE(page.findChild<QLabel *>(QStringLiteral("lblHttpStatus"))->text().isEmpty());
    program.window->clickPageButton(TfrmMain::PageButton::Firmware);
    EXPECT_EQ(program.window->currentPageName(), QStringLiteral("tabUpdateFw"));
}

} // namespace
} // namespace z7

/*
 * Drives the firmware page through its own buttons, from fetching the list over downloading and
 * unpacking an archive to flashing the image, and checks labels, dialogs, event log, files on disk
 * and requests at the server. A test first fills the web folder, then calls makePage, mostly
 * identify, then getList and download, which click and wait for the end. The modem, its update and
 * the busy lock live in the fixture and are shared with the page, so a session begun by a test
 * shows on the page's buttons. Faults are set at the server by request number, which ties those
 * tests to the order of requests.
 */
#include "controls/mybutton.h"
#include "controls/myprogressbar.h"
#include "core/busylock.h"
#include "firmware/firmwarearchive.h"
#include "firmware/firmwarepage.h"
#include "firmware/firmwareupdate.h"
#include "firmware/webupdate.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "support/jobs.h"
#include "support/simmodemonclock.h"
#include "webfixture.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace z7 {
namespace {

using test::waitFor;

// The FIRMWARE page on a simulated KR-330 with a firmware web server on
// 127.0.0.1 serving a folder of the test's own (the demo catalogue unless a
// test writes another). The modem's time runs on the hand-driven clock, the
// web server's in real time: a wait for the modem moves the clock, a wait for
// the web server lets real time pass.
class FirmwarePageOnClockTest : public ::testing::Test
{
protected:
    // The default locale is fixed because the tests compare texts such as "1.00 MiB", whose
    // decimal separator would otherwise follow the machine. The connection carries the
    // conversation's busy state to the lock that the page watches; without it the modem buttons
    // would stay enabled during a session.
    FirmwarePageOnClockTest()
    {
        QLocale::setDefault(QLocale::c());
        QObject::connect(&sim.link.conversation(), &ModemConversation::busyChanged, &busy, &BusyLock::setLocked);
    }

    // The check sits here and not in the constructor because ASSERT macros return from a void
    // function. When it fails, GoogleTest skips the test body.
    void SetUp() override { ASSERT_TRUE(web.started); }

    // The page with the server setting given; the web server's address when none.
    void makePage(std::optional<QString> setting = std::nullopt)
    {
        // An empty string is a setting too, that of no server; only a missing argument stands for
        // the test's own server.
        webUpdate = std::make_unique<WebUpdate>(setting.value_or(web.server.baseUrl()), webFolder(), sim.log);
        page = std::make_unique<FirmwarePage>(FirmwarePage::Services{
            *webUpdate, update, sim.modem.jobs(), busy, app.filePath(QStringLiteral("settings.ini"))});
        page->resetFirmwareList();
    }

    // The name before :: is looked up among namespaces and types, so sim:: means the namespace
    // although the fixture has a member of that name.
    void demoCatalogue() { ASSERT_TRUE(sim::FirmwareWebServer::buildDemoCatalogue(web.root.path())); }
    QString webFolder() const { return app.filePath(QStringLiteral("webupdate")) + u'/'; }
    QString entryFile(const QString &entry, const QString &name) const { return webFolder() + entry + u'/' + name; }

    // Opens the link as well as identifying the modem. A later getList then takes the list for
    // this modem without sending it a byte.
    bool identify()
    {
        return sim.connect() && test::detectModem(sim.modem, sim) == true;
    }

    // The names passed in are the object names of the page's widgets. findChild gives null for an
    // unknown name, so renaming a widget means changing these tests with it.
    TMyButton *button(const char *name) const { return page->findChild<TMyButton *>(QLatin1String(name)); }
    QComboBox *list() const { return page->findChild<QComboBox *>(QStringLiteral("acbxFirmFile")); }
    QString label(const char *name) const { return page->findChild<QLabel *>(QLatin1String(name))->text(); }
    QString status() const { return label("lblHttpStatus"); }
    QString firmFile() const { return page->findChild<QLineEdit *>(QStringLiteral("edtFirmFile"))->text(); }
    TMyProgressBar *bar() const { return page->findChild<TMyProgressBar *>(QStringLiteral("pbarHttp")); }
    QStringList listItems() const
    {
        QStringList items;
        for (int i = 0; i < list()->count(); ++i)
            items.append(list()->itemText(i));
        return items;
    }

    // Clicks "get firmware list" and waits for the identification before it
    // on a closed link, and then for the answer.
    void getList()
    {
        // On an open link this click starts the web request at once, and the first wait below is
        // over immediately. On a closed link the identification comes first and needs the clock
        // moved; the request follows it. That is why the two waits cannot change places.
        button("mbtnGetWebInfo")->click();
        ASSERT_TRUE(sim.runUntil([this] { return !sim.link.conversation().isBusy(); }, test::ClockMs{15000}));
        ASSERT_TRUE(waitFor([this] { return !sim.link.conversation().isBusy() && !webUpdate->isFetching(); }, 15000));
    }
    // Returns when the download is over, however it ended: whole, failed or stopped. The caller
    // has to tell these apart by the boxes, the status and the files.
    void download()
    {
        button("mbtnDownload")->click();
        // A hang guard: a megabyte in ranges takes seconds under the sanitizers.
        ASSERT_TRUE(waitFor([this] { return !webUpdate->isDownloading(); }, 30000));
    }
    // Hidden files are listed too, so a leftover under a hidden name would be noticed. A folder
    // that does not exist gives an empty list, just like an empty one.
    QStringList entryFolderFiles(const QString &entry) const
    {
        return QDir(webFolder() + entry).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Destruction runs from the last member up: the page goes before the WebUpdate it was given,
    // and both go before the modem, the lock and the server. Keep this order when adding members.
    test::WebServerFixture web;
    QTemporaryDir app;
    test::SimModemOnClock sim;
    BusyLock busy;
    // These two are references into the simulated modem and have to be declared after it.
    ModemIdentifier &identifier = sim.modem.identifier();
    FirmwareUpdate &update = sim.modem.firmware();
    std::unique_ptr<WebUpdate> webUpdate;
    std::unique_ptr<FirmwarePage> page;
};

TEST_F(FirmwarePageOnClockTest, StartsWithTheHintAndNothingToDownload)
{
    makePage();
    EXPECT_EQ(listItems(), QStringList{"Please click 'get firmware list' button to load firmware list from web server!"});
    EXPECT_FALSE(list()->isEnabled());
    EXPECT_FALSE(button("mbtnDownload")->isEnabled());
    EXPECT_TRUE(button("mbtnGetWebInfo")->isEnabled());
    // The update button is enabled although no file is chosen; pressing it then ends in a failed
    // update with a message, as TheUpdateShowsItsProgressOnThePage checks.
    EXPECT_TRUE(button("mbtnUpdate")->isEnabled());
    EXPECT_TRUE(page->selectedFirmFileName().isEmpty());
    EXPECT_TRUE(status().isEmpty());
    EXPECT_TRUE(label("lblHttpSpeed").isEmpty());
    EXPECT_EQ(bar()->position(), 0);
    EXPECT_EQ(label("lblWebServer"), QStringLiteral("Firmware web server: ") + web.server.baseUrl());
}

TEST_F(FirmwarePageOnClockTest, FromTheListToTheImageOfAKr330)
{
    demoCatalogue();
    makePage();
    ASSERT_TRUE(identify());
    getList();
    EXPECT_EQ(listItems(), (QStringList{"kr330_v216", "kr330_v217beta"}));
    EXPECT_TRUE(list()->isEnabled());
    EXPECT_EQ(page->selectedFirmFileName(), QStringLiteral("kr330_v216"));
    EXPECT_EQ(status(), QStringLiteral("Please select firmware file and press DOWNLOAD."));
    EXPECT_EQ(bar()->position(), bar()->maximum());
    // Changing the selection alone has to change the name to be downloaded. The first entry is
    // selected again because the rest of the test expects its files.
    list()->setCurrentIndex(1);
    EXPECT_EQ(page->selectedFirmFileName(), QStringLiteral("kr330_v217beta"));
    list()->setCurrentIndex(0);

    button("mbtnDownload")->click();
    // Checked before the event loop runs again: the click itself turns the button into its own
    // stop button and blocks the other two.
    EXPECT_EQ(button("mbtnDownload")->caption(), QStringLiteral("stop download"));
    EXPECT_FALSE(button("mbtnUpdate")->isEnabled());
    EXPECT_FALSE(button("mbtnGetWebInfo")->isEnabled());
    ASSERT_TRUE(waitFor([this] { return !webUpdate->isDownloading(); }));
    EXPECT_EQ(button("mbtnDownload")->caption(), QStringLiteral("download selected firmware"));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty()) << sim.dialogs.boxes.front().text.toStdString();

    const QString image = entryFile(QStringLiteral("kr330_v216"), QStringLiteral("kr330_v216.kr3"));
    EXPECT_EQ(firmFile(), image);
    EXPECT_TRUE(button("mbtnUpdate")->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("Done"));
    // The image is the archive's, byte for byte; the archive itself is gone.
    QTemporaryDir check;
    // Unpacks the served archive a second time, into a folder of its own, to have something to
    // compare the downloaded image with.
    const ArchiveResult served = unpackArchive(web.file(QStringLiteral("kr330_v216.zip")), check.path() + u'/', ArchiveLimits::firmware());
    ASSERT_EQ(served.unpacked.size(), 1);
    EXPECT_EQ(test::readFile(image), test::readFile(served.unpacked.front()));
    // Not a multiple of the 256-byte sector, so flashing this image also covers a part-filled last
    // sector.
    EXPECT_EQ(test::readFile(image).size(), 100000);
    EXPECT_EQ(entryFolderFiles(QStringLiteral("kr330_v216")),
              (QStringList{"kr330_v216.kr3", "kr330_v216.pdf", "kr330_v216.txt"}));
    EXPECT_EQ(test::readFile(entryFile(QStringLiteral("kr330_v216"), QStringLiteral("kr330_v216.txt"))),
              QByteArray("Release notes kr330_v216\r\nModel: KR-330\r\nFixes and improvements.\r\n"));
    // The archive came in ranges.
    EXPECT_TRUE(web.server.requestLog().contains(QStringLiteral("GET /download/firmware/kr330_v216.zip bytes=0-40959")));
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("0FIRMWARE DOWNLOAD: kr330_v216 from ") + web.server.baseUrl()));
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("0  firmware file ") + image));
}

// The whole path an operator takes: the list, the download, "update firmware", "UPDATE: END".
TEST_F(FirmwarePageOnClockTest, FromTheListToTheFlashedImage)
{
    demoCatalogue();
    makePage();
    ASSERT_TRUE(identify());
    getList();
    download();
    const QByteArray image = test::readFile(firmFile());
    ASSERT_EQ(image.size(), 100000);

    button("mbtnUpdate")->click();
    // The update starts within the click, so the wait below cannot end before it has begun.
    EXPECT_TRUE(update.isRunning());
    ASSERT_TRUE(sim.runUntil([this] { return !update.isRunning(); }, test::ClockMs{30000}));
    EXPECT_EQ(status(), QStringLiteral("UPDATE: END"));
    // 100000 / 256 is 390.6, hence 391 sectors. The byte count is that of the file, without the
    // filling of the last sector, while the bar counts sectors.
    EXPECT_EQ(label("lblHttpSpeed"), QStringLiteral("Byte 100000 of 100000 / Sector 391 of 391"));
    EXPECT_EQ(bar()->position(), 391);
    QByteArray sectors = image;
    // 391 * 256 = 100096, so 96 zeros are added to the expected image.
    sectors.append(391 * 256 - image.size(), '\0');   // the last sector is filled with zeros
    EXPECT_EQ(sim.simulated().flashedImage(), sectors);
    ASSERT_EQ(sim.dialogs.boxes.size(), 1);
    EXPECT_EQ(sim.dialogs.boxes[0].kind, QStringLiteral("info"));
    // Just the start is compared, because the time taken follows it.
    EXPECT_TRUE(sim.dialogs.boxes[0].text.startsWith(
        QStringLiteral("Firmware update done!\n\r100000 bytes in 391 sectors of 256 bytes written in ")))
        << sim.dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(label("lblUpdResult"), update.updateResult().text());
    EXPECT_TRUE(label("lblUpdImage").startsWith(QStringLiteral("Image: 100000 bytes, dated ")));
    EXPECT_TRUE(label("lblUpdFlash").startsWith(QStringLiteral("Flash: Atmel AT29C020 (maker 1F, device DA), 262144 bytes")));
    EXPECT_FALSE(sim.link.conversation().isBusy());
    EXPECT_TRUE(button("mbtnUpdate")->isEnabled());
    // The terminal receives again.
    ASSERT_TRUE(sim.type("ANotch"));
    EXPECT_TRUE(sim.runUntil([this] { return sim.terminal.endsWith("ANotch: OFF\r\ncmd: "); }, test::ClockMs{5000}));
}

// On a closed link the list connects and identifies as "con modem" does,
// and shows the identified model's firmware.
TEST_F(FirmwarePageOnClockTest, TheListOnAClosedLinkConnectsAndIdentifiesFirst)
{
    demoCatalogue();
    makePage();
    getList();
    EXPECT_TRUE(sim.link.isModemOpen());
    EXPECT_TRUE(sim.side.received.contains("VER ##"));
    EXPECT_EQ(listItems(), (QStringList{"kr330_v216", "kr330_v217beta"}));
    EXPECT_TRUE(list()->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("Please select firmware file and press DOWNLOAD."));
    // The complete log: the released list, then the test list, and nothing else. The request
    // numbers given to setFailRequest in other tests count on these two coming first.
    EXPECT_EQ(web.server.requestLog(), (QStringList{"GET /download/firmware/versions", "GET /download/firmware/beta"}));
}

// On an open link the list is the last identification's: not a byte to the modem.
TEST_F(FirmwarePageOnClockTest, TheListOnAnOpenLinkDoesNotIdentifyAgain)
{
    demoCatalogue();
    makePage();
    ASSERT_TRUE(identify());
    // Drops what the identification sent, so that the check below sees just the bytes sent for the
    // list.
    sim.side.received.clear();
    getList();
    EXPECT_TRUE(sim.side.received.isEmpty());
    EXPECT_EQ(listItems(), (QStringList{"kr330_v216", "kr330_v217beta"}));
}

TEST_F(FirmwarePageOnClockTest, WithoutALinkNothingHappens)
{
    demoCatalogue();
    makePage();
    sim.link.setComLan(clNil);
    getList();
    EXPECT_FALSE(sim.link.isModemOpen());
    EXPECT_TRUE(status().isEmpty());
    // Without an identification there is no type letter to pick entries by, and the server is not
    // asked at all.
    EXPECT_TRUE(web.server.requestLog().isEmpty());
}

TEST_F(FirmwarePageOnClockTest, WithoutAServerThePageSaysHowToSetIt)
{
    // An empty setting and one with an unsupported scheme have to end alike, in the same status
    // and the same advice. They differ in the server label, which repeats the unusable setting.
    for (const QString &setting : {QString(), QStringLiteral("ftp://127.0.0.1")}) {
        makePage(setting);
        // The dialogs outlive the page made in each round, and exactly one box is expected per
        // round.
        sim.dialogs.boxes.clear();
        getList();
        EXPECT_EQ(status(), QStringLiteral("No firmware web server set..."));
        ASSERT_EQ(sim.dialogs.texts(QStringLiteral("info")).size(), 1);
        const QString box = sim.dialogs.texts(QStringLiteral("info")).front();
        EXPECT_TRUE(box.contains(QStringLiteral("FirmwareServer=http://<host>:<port>"))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("[MDM]")));
        EXPECT_TRUE(box.contains(app.filePath(QStringLiteral("settings.ini"))));
        EXPECT_TRUE(label("lblWebServer").contains(setting.isEmpty() ? QStringLiteral("not set") : setting));
        EXPECT_FALSE(sim.link.isModemOpen());   // nothing is connected for a list that cannot come
    }
    EXPECT_TRUE(web.server.requestLog().isEmpty());
}

TEST_F(FirmwarePageOnClockTest, AFailedListRequestSaysSo)
{
    demoCatalogue();
    makePage();
    ASSERT_TRUE(identify());
    // The first list arrives whole, but it is not shown alone: one failed request fails the whole
    // list.
    web.server.setFailRequest(2);   // the test list
    getList();
    EXPECT_EQ(status(), QStringLiteral("Web server firmware list not found..."));
    EXPECT_FALSE(button("mbtnDownload")->isEnabled());
    EXPECT_TRUE(button("mbtnGetWebInfo")->isEnabled());

    // A list without end is no list either.
    web.put(QStringLiteral("versions"), QByteArray("H1:x:y.zip\r\n").repeated(200000));
    // 200000 lines of 12 bytes are 2400000 bytes, well over the limit of 1048576.
    getList();
    EXPECT_EQ(status(), QStringLiteral("Web server firmware list not found..."));
    EXPECT_EQ(sim.messages().filter(QStringLiteral("longer than 1.00 MiB")).size(), 1);
    EXPECT_EQ(listItems(), QStringList{"Please click 'get firmware list' button to load firmware list from web server!"});
}

TEST_F(FirmwarePageOnClockTest, EntriesThatAreNoPlainNamesAreLeftOut)
{
    QByteArray versions = "H1:a:../../outside.zip\r\nH1:b:ok.zip\r\nH1:c:sub/x.zip\r\n";
    // With these six, eight names are refused. The log line names five of them and counts the
    // other three.
    for (int i = 0; i < 6; ++i)
        versions += "H1:d:../" + QByteArray::number(i) + ".zip\r\n";
    web.put(QStringLiteral("versions"), versions);
    web.put(QStringLiteral("beta"), "");
    makePage();
    ASSERT_TRUE(identify());
    getList();
    EXPECT_EQ(listItems(), QStringList{"ok"});
    // Once, naming the first few.
    EXPECT_EQ(sim.messages().filter(QStringLiteral("left out")),
              QStringList{"1FIRMWARE LIST: entries left out: \"../../outside\": a \"..\" segment; "
                          "\"sub/x\": a folder in the name; \"../0\": a \"..\" segment; \"../1\": a \"..\" segment; "
                          "\"../2\": a \"..\" segment; and 3 more"});
}

TEST_F(FirmwarePageOnClockTest, AListOfShortLinesShowsAtMost1000Entries)
{
    QByteArray versions;
    for (int i = 0; i < 150000; ++i)
        versions += "H:" + QByteArray::number(i % 1000) + '\n';
    // Keeps the two limits apart. A line has at most 6 bytes, so the text stays below 900000
    // bytes, and what cuts the list is the number of entries and not the size.
    ASSERT_LT(versions.size(), WebUpdate::maxCatalogueBytes);
    web.put(QStringLiteral("versions"), versions);
    web.put(QStringLiteral("beta"), "");
    makePage();
    ASSERT_TRUE(identify());
    getList();
    // The numbers repeat after 1000 lines, and repeated entries count singly: 150000 lines less
    // the 1000 shown leave the 149000 in the log. If repeats were merged, nothing would be left
    // out.
    EXPECT_EQ(list()->count(), 1000);
    EXPECT_EQ(sim.messages().filter(QStringLiteral("left out")),
              QStringList{"1FIRMWARE LIST: 149000 more entries left out: the list shows at most 1000"});
}

TEST_F(FirmwarePageOnClockTest, ASlowListCanBeStopped)
{
    demoCatalogue();
    web.server.setTrickle(200);   // a byte every 200 ms: no request ever times out
    makePage();
    ASSERT_TRUE(identify());
    // Clicked directly, since getList would wait for the end of the list.
    button("mbtnGetWebInfo")->click();
    ASSERT_TRUE(webUpdate->isFetching());
    EXPECT_EQ(button("mbtnGetWebInfo")->caption(), QStringLiteral("stop getting firmware list"));
    EXPECT_TRUE(button("mbtnGetWebInfo")->isEnabled());
    // Waits until the server has seen a request, so that the stop meets one under way.
    ASSERT_TRUE(waitFor([this] { return !web.server.requestLog().isEmpty(); }));
    // The same button now stops. The state is checked right after the click without a wait, so
    // stopping has to take effect within it.
    button("mbtnGetWebInfo")->click();
    EXPECT_FALSE(webUpdate->isFetching());
    EXPECT_EQ(status(), QStringLiteral("Firmware list stopped"));
    EXPECT_EQ(button("mbtnGetWebInfo")->caption(), QStringLiteral("get firmware list from web server"));
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("0FIRMWARE LIST: stopped")));
    EXPECT_EQ(listItems(), QStringList{"Please click 'get firmware list' button to load firmware list from web server!"});

    // The next try, at full speed, gets the list.
    web.server.setTrickle(0);
    getList();
    EXPECT_EQ(listItems(), (QStringList{"kr330_v216", "kr330_v217beta"}));
}

TEST_F(FirmwarePageOnClockTest, AListThatTakesTooLongIsGivenUp)
{
    demoCatalogue();
    web.server.setTrickle(100);
    makePage();
    // Belongs to the WebUpdate that makePage creates, so it has to be set after that call. At a
    // byte every 100 ms the whole list cannot come within 300 ms, although data keeps arriving.
    webUpdate->setListTimeLimit(300);
    ASSERT_TRUE(identify());
    getList();
    EXPECT_EQ(status(), QStringLiteral("Web server firmware list not found..."));
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("1FIRMWARE LIST: %1: no whole list within 0.3 s").arg(web.server.baseUrl())));
    EXPECT_TRUE(button("mbtnGetWebInfo")->isEnabled());
    EXPECT_EQ(button("mbtnGetWebInfo")->caption(), QStringLiteral("get firmware list from web server"));
}

TEST_F(FirmwarePageOnClockTest, TheListComesOnlyFromTheServerSet)
{
    demoCatalogue();
    test::WebServerFixture other;   // another port on 127.0.0.1 is another server
    ASSERT_TRUE(other.started);
    // The other server holds a good list, so following the redirect would succeed. The failure
    // below can then only come from refusing to go there.
    ASSERT_TRUE(sim::FirmwareWebServer::buildDemoCatalogue(other.root.path()));
    const QString elsewhere = other.server.baseUrl() + QStringLiteral("/download/firmware/versions");
    web.server.setRedirect(QStringLiteral("/download/firmware/versions"), elsewhere);
    makePage();
    ASSERT_TRUE(identify());
    getList();
    EXPECT_EQ(status(), QStringLiteral("Web server firmware list not found..."));
    EXPECT_EQ(sim.messages().filter(QStringLiteral("to another server (%1)").arg(elsewhere)).size(), 1);
    // The redirect is refused before a connection is made, not after reading the answer.
    EXPECT_TRUE(other.server.requestLog().isEmpty());
}

TEST_F(FirmwarePageOnClockTest, AFailedHeadSkipsOnlyThatFile)
{
    demoCatalogue();
    makePage();
    ASSERT_TRUE(identify());
    getList();
    // The list took requests 1 and 2, so the download begins with number 3.
    web.server.setFailRequest(3);   // the HEAD of the release notes
    download();
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    EXPECT_EQ(entryFolderFiles(QStringLiteral("kr330_v216")), (QStringList{"kr330_v216.kr3", "kr330_v216.pdf"}));
    EXPECT_EQ(firmFile(), entryFile(QStringLiteral("kr330_v216"), QStringLiteral("kr330_v216.kr3")));
    // Notes and manual are extras: a failure there is logged and the download goes on, while a
    // failure on the archive ends it.
    EXPECT_TRUE(sim.messages().filter(QStringLiteral("kr330_v216.txt skipped")).size() == 1);
}

TEST_F(FirmwarePageOnClockTest, AFailedDownloadLeavesNoImage)
{
    demoCatalogue();
    makePage();
    ASSERT_TRUE(identify());
    getList();
    // list 2, release notes 2, manual 2, archive: HEAD and the first range; the second range fails.
    web.server.setFailRequest(9);
    download();
    // Has to be an ASSERT, because front() in the next line needs an element.
    ASSERT_EQ(sim.dialogs.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("error")).front().contains(QStringLiteral("kr330_v216.zip")));
    // The notes and the manual came, but a download takes the entry's place only whole.
    EXPECT_EQ(test::entriesOf(webFolder()), QStringList{});
    EXPECT_TRUE(firmFile().isEmpty());
    EXPECT_EQ(button("mbtnDownload")->caption(), QStringLiteral("download selected firmware"));
    EXPECT_TRUE(button("mbtnDownload")->isEnabled());

    // The next try gets it.
    sim.dialogs.boxes.clear();
    // The fault hits request 9 alone. The server goes on counting, so the requests of this second
    // try get through.
    download();
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    EXPECT_EQ(firmFile(), entryFile(QStringLiteral("kr330_v216"), QStringLiteral("kr330_v216.kr3")));
}

TEST_F(FirmwarePageOnClockTest, OfTwoImagesTheFirstIsOffered)
{
    web.put(QStringLiteral("versions"), "H1:2024-01-01:two.zip\r\n");
    web.put(QStringLiteral("beta"), "");
    // The members are stored with b.kr3 ahead of a.kr3, so the image offered is the first by name
    // and not the first in the archive. The .km6 file is unpacked as well but is no image for this
    // modem.
    ASSERT_TRUE(test::writeZip(web.file(QStringLiteral("two.zip")), {{"b.kr3", "second"}, {"a.kr3", "first"}, {"a.km6", "other"}}));
    makePage();
    ASSERT_TRUE(identify());
    getList();
    download();
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("error")).isEmpty());
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("info")), QStringList{"More than 1 firmware file found!"});
    EXPECT_EQ(firmFile(), entryFile(QStringLiteral("two"), QStringLiteral("a.kr3")));
    EXPECT_EQ(entryFolderFiles(QStringLiteral("two")), (QStringList{"a.km6", "a.kr3", "b.kr3"}));
    EXPECT_TRUE(button("mbtnUpdate")->isEnabled());
}

// An archive with a member that may not be unpacked is refused whole: its
// other members are not offered either, and nothing lands outside.
TEST_F(FirmwarePageOnClockTest, AHostileMemberFailsTheWholeDownload)
{
    web.put(QStringLiteral("versions"), "H1:2024-01-01:two.zip\r\n");
    web.put(QStringLiteral("beta"), "");
    // The refused member stands between two good ones, so neither those before it nor those after
    // it may be kept.
    ASSERT_TRUE(test::writeZip(web.file(QStringLiteral("two.zip")),
                               {{"b.kr3", "second"}, {"../../../evil.kr3", "x"}, {"a.kr3", "first"}}));
    makePage();
    ASSERT_TRUE(identify());
    getList();
    download();
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("error")),
              QStringList{"Not unpacked from the archive:\n\r\"../../../evil.kr3\": a \"..\" segment"});
    EXPECT_TRUE(firmFile().isEmpty());
    EXPECT_EQ(test::entriesOf(webFolder()), QStringList{});
    // From the entry's folder, one step up is the webupdate folder, two steps the folder checked
    // here, and three its parent, where the next line looks for the file.
    EXPECT_TRUE(QDir(app.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(app.path()).filePath(QStringLiteral("../evil.kr3"))));
    EXPECT_FALSE(button("mbtnUpdate")->isEnabled());
}

// Each failed step on the archive ends the download as failed: the entry
// folder stays as the download before left it, and the page offers none of
// it. The image a whole download offers is named with its SHA-256 and the
// archive it came from, on the page and in the event log.
struct FailedStepCase
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    // Called after a first good download, so that there is an earlier entry folder to be kept.
    std::function<void(test::WebServerFixture &web)> fault;
    // A part of the one error box expected; it shows that the download failed at the intended
    // step.
    const char *errorPart;
};

void PrintTo(const FailedStepCase &c, std::ostream *out)
{
    *out << c.name;
}

// Adds the parameter to the existing fixture. TestWithParam would not do here, as it brings a
// second Test base class.
class FailedDownloadStep : public FirmwarePageOnClockTest, public ::testing::WithParamInterface<FailedStepCase>
{
};

TEST_P(FailedDownloadStep, OffersNothingAndKeepsTheEntryFolderOfBefore)
{
    demoCatalogue();
    makePage();
    ASSERT_TRUE(identify());
    getList();
    download();
    const QString image = entryFile(QStringLiteral("kr330_v216"), QStringLiteral("kr330_v216.kr3"));
    ASSERT_EQ(firmFile(), image);
    const QByteArray before = test::readFile(image);
    // The digest is computed here from the file on disk, independently of the page, and then
    // looked for in the label and in the log.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(before, QCryptographicHash::Sha256).toHex());
    const QString source = web.server.baseUrl() + QStringLiteral("/download/firmware/kr330_v216.zip");
    // After a download these two labels name the image's source and digest. After an update the
    // same labels describe the image and the flash.
    EXPECT_EQ(label("lblUpdImage"), QStringLiteral("Image kr330_v216.kr3, from ") + source);
    EXPECT_EQ(label("lblUpdFlash"), QStringLiteral("SHA-256 ") + digest);
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("0  SHA-256 of kr330_v216.kr3: %1, from %2").arg(digest, source)));

    // The fault comes after the good download and changes the server or its archive, not the files
    // already unpacked.
    GetParam().fault(web);
    download();
    const QStringList errors = sim.dialogs.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QLatin1String(GetParam().errorPart))) << errors.front().toStdString();
    // The field held the image's path before. It is emptied although that file still exists, so an
    // operator does not flash the old image believing it to be the new one.
    EXPECT_TRUE(firmFile().isEmpty());
    EXPECT_FALSE(button("mbtnUpdate")->isEnabled());
    EXPECT_EQ(test::entriesOf(webFolder()), QStringList{"kr330_v216"});   // no half download beside it
    EXPECT_EQ(entryFolderFiles(QStringLiteral("kr330_v216")), (QStringList{"kr330_v216.kr3", "kr330_v216.pdf", "kr330_v216.txt"}));
    EXPECT_EQ(test::readFile(image), before);
}

// The number of the request to fail is taken from the server's count at that moment, so it does
// not depend on how many requests the list and the first download needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedDownloadStep,
    ::testing::Values(
        FailedStepCase{"TheArchivesHeadFails",
                       [](test::WebServerFixture &web) {
                           // notes HEAD and GET, manual HEAD and GET, then the archive's HEAD
                           web.server.setFailRequest(web.server.requestCount() + 5);
                       },
                       "kr330_v216.zip: "},
        FailedStepCase{"TheArchiveComesCutShort",
                       [](test::WebServerFixture &web) {
                           // Asks for the archive in one answer instead of ranges, which then
                           // breaks off after half of the file.
                           web.server.setIgnoreRanges(true);
                           web.server.setCutShort(QFileInfo(web.file(QStringLiteral("kr330_v216.zip"))).size() / 2);
                       },
                       "kr330_v216.zip"},
        FailedStepCase{"AMemberWillNotUnpack",
                       [](test::WebServerFixture &web) {
                           const QString zip = web.file(QStringLiteral("kr330_v216.zip"));
                           const QByteArray image = test::patternBytes(50000, 9);
                           // The member has to be stored uncompressed, because its bytes are
                           // searched for in the archive below. A failed ASSERT leaves just this
                           // lambda, and the test goes on.
                           ASSERT_TRUE(test::writeZip(zip, {{"kr330_v216.kr3", image}}, true));
                           QByteArray bytes = test::readFile(zip);
                           // 64 bytes from the middle of the image are enough to find its data,
                           // away from the headers at both ends of the archive.
                           const qsizetype at = bytes.indexOf(image.mid(30000, 64));
                           // indexOf gives -1 when nothing is found. Position 0 is no good either,
                           // since an archive begins with a header.
                           ASSERT_GT(at, 0);
                           // XOR with a value other than zero changes the byte whatever it was.
                           bytes[at] = static_cast<char>(bytes[at] ^ 0x55);   // the checksum no longer fits
                           test::writeFile(zip, bytes);
                       },
                       "Not unpacked from the archive:\n\r\"kr330_v216.kr3\": "}),
    [](const ::testing::TestParamInfo<FailedStepCase> &p) { return std::string(p.param.name); });

TEST_F(FirmwarePageOnClockTest, AnArchiveWithoutAnImageDisablesTheUpdate)
{
    web.put(QStringLiteral("versions"), "H1:x:none.zip\r\n");
    web.put(QStringLiteral("beta"), "");
    ASSERT_TRUE(test::writeZip(web.file(QStringLiteral("none.zip")), {{"readme.txt", "no image here"}}));
    makePage();
    ASSERT_TRUE(identify());
    getList();
    download();
    // An archive without an image counts as a whole download, so there is no error box; the page
    // just has nothing to flash.
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    EXPECT_FALSE(button("mbtnUpdate")->isEnabled());
    EXPECT_TRUE(firmFile().isEmpty());
}

TEST_F(FirmwarePageOnClockTest, TheDownloadButtonStopsARunningDownload)
{
    web.put(QStringLiteral("versions"), "H1:x:big.zip\r\n");
    web.put(QStringLiteral("beta"), "");
    ASSERT_TRUE(test::writeZip(web.file(QStringLiteral("big.zip")), {{"big.kr3", test::patternBytes(300000)}}, true));
    makePage();
    ASSERT_TRUE(identify());
    getList();
    // Stop while the archive is coming, as an operator would press the button.
    QObject::connect(webUpdate.get(), &WebUpdate::progressChanged, page.get(), [this](int position) {
        // 81920 is two ranges of 40960 bytes, so the stop comes in the middle of the archive. The
        // caption is checked because the same button would start a download when none is running.
        if (position == 81920 && button("mbtnDownload")->caption() == QStringLiteral("stop download"))
            button("mbtnDownload")->click();
    });
    download();
    EXPECT_EQ(status(), QStringLiteral("Download stopped"));
    EXPECT_EQ(button("mbtnDownload")->caption(), QStringLiteral("download selected firmware"));
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    EXPECT_EQ(entryFolderFiles(QStringLiteral("big")), QStringList{});   // no notes, no manual here, no half archive
    EXPECT_TRUE(button("mbtnGetWebInfo")->isEnabled());
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("1  big.zip: download stopped")));
}

TEST_F(FirmwarePageOnClockTest, ALocalFilePassesTheGateFirst)
{
    makePage();
    // No link to be had: no modem.
    sim.link.setComLan(clNil);
    button("MyButton2")->click();
    ASSERT_TRUE(sim.runUntil([this] { return !sim.link.conversation().isBusy(); }, test::ClockMs{15000}));
    ASSERT_FALSE(sim.dialogs.texts(QStringLiteral("error")).isEmpty());
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("error")).constLast(), QStringLiteral("Modem not detected!"));
    // The file dialog may open only after a modem has been identified, because the file ending it
    // offers depends on the model.
    EXPECT_TRUE(sim.dialogs.fileRequests.isEmpty());

    // Another job talks to the modem: refused before anything is sent.
    sim.link.setComLan(clLan);
    ASSERT_TRUE(sim.connect());
    ModemSession *other = sim.link.beginSession(QStringLiteral("READ PARAMETERS"));
    sim.dialogs.boxes.clear();
    // The handler is called directly because the button is disabled while another session runs.
    // This reaches the check inside the handler, which answers with the name of the job in the
    // way.
    page->myButton2Click();
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("info")), QStringList{sim.link.conversation().busyMessage()});
    EXPECT_TRUE(sim.side.received.isEmpty());
    other->end();

    sim.dialogs.boxes.clear();
    // One answer for one dialog. The second dialog below finds none left and counts as cancelled.
    sim.dialogs.fileAnswers = {QStringLiteral("/somewhere/image.kr3")};
    button("MyButton2")->click();
    ASSERT_TRUE(sim.runUntil([this] { return !sim.link.conversation().isBusy(); }, test::ClockMs{15000}));
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    ASSERT_EQ(sim.dialogs.fileRequests.size(), 1);
    EXPECT_EQ(sim.dialogs.fileRequests.front().folder, webFolder());
    // The ending fits the simulated KR-330, which was identified after the click and before the
    // dialog.
    EXPECT_EQ(sim.dialogs.fileRequests.front().filter, QStringLiteral("Firmware file|*.kr3"));
    EXPECT_EQ(firmFile(), QStringLiteral("/somewhere/image.kr3"));
    EXPECT_TRUE(button("mbtnUpdate")->isEnabled());
    EXPECT_FALSE(sim.link.conversation().isBusy());

    // Cancelling keeps the field.
    button("MyButton2")->click();
    // Waits for the dialog itself: it opens only after the identification, which needs the clock
    // to move.
    ASSERT_TRUE(sim.runUntil([this] { return sim.dialogs.fileRequests.size() == 2; }, test::ClockMs{15000}));
    EXPECT_EQ(firmFile(), QStringLiteral("/somewhere/image.kr3"));
}

TEST_F(FirmwarePageOnClockTest, TheUpdateShowsItsProgressOnThePage)
{
    makePage();
    // The progress object is fed by hand, without an update running, to check the page's
    // connections alone.
    update.progress().setStatus(QStringLiteral("UPDATE: GO"));
    update.progress().setAction(QStringLiteral("Byte 256 of 512 / Sector 1 of 2"));
    update.progress().setMaximum(512);
    update.progress().setPosition(256);
    EXPECT_EQ(status(), QStringLiteral("UPDATE: GO"));
    EXPECT_EQ(label("lblHttpSpeed"), QStringLiteral("Byte 256 of 512 / Sector 1 of 2"));
    EXPECT_EQ(bar()->maximum(), 512);
    EXPECT_EQ(bar()->position(), 256);

    // The modem buttons follow the busy lock.
    ModemSession *other = sim.link.beginSession(QStringLiteral("UPDATE"));
    EXPECT_FALSE(button("mbtnUpdate")->isEnabled());
    EXPECT_FALSE(button("MyButton2")->isEnabled());
    // Getting the list does not need the modem's conversation to be free, so this button does not
    // follow the lock.
    EXPECT_TRUE(button("mbtnGetWebInfo")->isEnabled());
    other->end();
    EXPECT_TRUE(button("mbtnUpdate")->isEnabled());

    // "update firmware" hands the field to the update, which answers the operator;
    // the page keeps how it ended until the next update starts.
    button("mbtnUpdate")->click();
    // The file field is empty here, so the update is bound to fail and leaves a result to look at.
    ASSERT_TRUE(sim.runUntil([this] { return !update.isRunning(); }, test::ClockMs{15000}));
    EXPECT_FALSE(sim.dialogs.boxes.isEmpty());
    EXPECT_TRUE(label("lblUpdResult").startsWith(QStringLiteral("Firmware update failed!\n"))) << label("lblUpdResult").toStdString();
    EXPECT_EQ(label("lblUpdResult"), update.updateResult().text());
    button("mbtnUpdate")->click();
    // The old result has to go at the start. If it stayed, it could be taken for the outcome of
    // the update now running.
    ASSERT_TRUE(update.isRunning());
    EXPECT_TRUE(label("lblUpdResult").isEmpty());
    ASSERT_TRUE(sim.runUntil([this] { return !update.isRunning(); }, test::ClockMs{15000}));
    EXPECT_EQ(label("lblUpdResult"), update.updateResult().text());
}

// An archive that would fill the disk, and one that would fill the log,
// are refused as soon as their directory is read; the window goes on.
TEST_F(FirmwarePageOnClockTest, BombArchivesAreRefusedAndLeaveNothing)
{
    web.put(QStringLiteral("versions"), "H1:x:zeros.zip\r\nH1:x:many.zip\r\n");
    web.put(QStringLiteral("beta"), "");
    // The member unpacks to 1 GiB, 1024 times what a member may have.
    ASSERT_TRUE(test::writeZeroMemberZip(web.file(QStringLiteral("zeros.zip")), "zeros.kr3", qint64{1} << 30));
    ASSERT_TRUE(test::writeManyMembersZip(web.file(QStringLiteral("many.zip")), 10000));
    makePage();
    ASSERT_TRUE(identify());
    getList();
    // The list is sorted, so it does not keep the order of the catalogue. The refusals below are
    // in the same order as the list, since one index serves both.
    ASSERT_EQ(listItems(), (QStringList{"many", "zeros"}));
    const QString refusals[] = {
        QStringLiteral("\"many.zip\": it holds 10000 members, more than the 64 an archive may hold"),
        QStringLiteral("\"zeros.kr3\": 1.00 GiB, more than the 1.00 MiB a member may have"),
    };
    for (int i = 0; i < 2; ++i) {
        list()->setCurrentIndex(i);
        const QString entry = page->selectedFirmFileName();
        SCOPED_TRACE(entry.toStdString());
        sim.dialogs.boxes.clear();
        // Measures from here on how late the event loop runs. It has to exist before the click to
        // cover the download and the reading of the archive's directory.
        const test::LoopLateness lateness;
        QElapsedTimer clock;
        clock.start();
        download();
        // Printed for information; these times decide nothing.
        std::cout << entry.toStdString() << ": refused " << clock.elapsed() << " ms after the click (download included), "
                  << "event loop at worst " << lateness.worstMs() << " ms late\n";
        EXPECT_EQ(sim.dialogs.texts(QStringLiteral("error")), QStringList{"Not unpacked from the archive:\n\r" + refusals[i]});
        // Checked inside the entry's folder, which may be empty or not exist at all.
        EXPECT_TRUE(test::entriesOf(webFolder() + entry).isEmpty()) << test::entriesOf(webFolder() + entry).join(u' ').toStdString();
        EXPECT_TRUE(firmFile().isEmpty());
        EXPECT_FALSE(button("mbtnUpdate")->isEnabled());
        EXPECT_LT(lateness.worstMs(), 2000);   // a hang guard only
    }
}

TEST_F(FirmwarePageOnClockTest, StopAlsoStopsTheUnpacking)
{
    web.put(QStringLiteral("versions"), "H1:x:big.zip\r\n");
    web.put(QStringLiteral("beta"), "");
    const QByteArray image = test::patternBytes(400000, 4);
    // Two members of 400000 bytes each, so that the stop can fall before, between or within them.
    ASSERT_TRUE(test::writeZip(web.file(QStringLiteral("big.zip")), {{"a.kr3", image}, {"b.kr3", image}}, true));
    makePage();
    ASSERT_TRUE(identify());
    getList();
    QObject::connect(webUpdate.get(), &WebUpdate::statusChanged, page.get(), [this](const QString &text) {
        // This status text marks the step from downloading to unpacking, so the click comes after
        // the archive has arrived. The caption check keeps it from starting a new download.
        if (text == u"Unpacking big.zip" && button("mbtnDownload")->caption() == QStringLiteral("stop download"))
            button("mbtnDownload")->click();
    });
    download();
    EXPECT_EQ(status(), QStringLiteral("Download stopped"));
    EXPECT_EQ(button("mbtnDownload")->caption(), QStringLiteral("download selected firmware"));
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    EXPECT_TRUE(firmFile().isEmpty());
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("1  big.zip: unpacking stopped")));
    // No archive and no half file: what is there is whole.
    for (const QString &name : test::entriesOf(webFolder() + QStringLiteral("big"))) {
        // How far the unpacking got is left open, and an empty folder passes too. A file that is
        // there, however, has to hold the complete image.
        EXPECT_TRUE(name == u"a.kr3" || name == u"b.kr3") << name.toStdString();
        EXPECT_EQ(test::readFile(entryFile(QStringLiteral("big"), name)), image) << name.toStdString();
    }
}

TEST_F(FirmwarePageOnClockTest, TextFromOutsideIsNeverMarkup)
{
    // The setting holds a link in HTML and a direction character at its end, two ways in which
    // text could show as something else.
    makePage(QStringLiteral("<a href=\"http://example.invalid/\">x</a>\u202E"));
    const QList<QLabel *> labels = page->findChildren<QLabel *>();
    // Without this the loop below would pass on a page where no labels were found.
    ASSERT_GE(labels.size(), 3);
    // QLabel guesses the format by default and would show the setting as a link. Inside the loop,
    // label is the widget and hides the fixture's method of that name.
    for (const QLabel *label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    EXPECT_EQ(label("lblWebServer"),
              QStringLiteral("Firmware web server: \"<a href=\"http://example.invalid/\">x</a>\\u202e\" is no http:// address"));
}

} // namespace
} // namespace z7

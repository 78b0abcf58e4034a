// Every state of the firmware update on a scripted loader and a
// hand-driven clock: answers, silence, NAK, two bytes, garbage, a lost
// link, a second request and a question answered late.
#include "firmwarefixture.h"
#include "support/scriptedlink.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::ack;
using test::firmwareImage;
using test::imageDate;
using test::nak;

// The modem's loader: "UPDATE", ACK, the flash information, the sector
// count, one ACK per sector. `exchange` counts what it was sent: 0 the
// command, 1 the ACK, 2 the count, 3.. the sectors.
struct Loader
{
    QByteArray flashInfo = QByteArray::fromHex("1FDA00002F58");   // Atmel AT29C020, 15 January 2024
    int sectorSize = 256;
    int silentFrom = -1;
    int dropAt = -1;
    int nakAt = -1;
    int twoAcksAt = -1;
    QByteArray garbageAt = {};   // said instead of the answer at `garbageExchange`
    int garbageExchange = -1;
    bool active = false;
    int exchange = 0;
    QByteArray pending;
    int sectors = 0;
    QByteArray flashed;
};

class UpdateMachineTest : public ::testing::Test
{
protected:
    UpdateMachineTest()
    {
        net.modem.takeBytes = [this](const QByteArray &bytes) { return heard(bytes); };
    }

    bool heard(const QByteArray &bytes)
    {
        if (bytes == "UPDATE\r") {
            loader.active = true;
            answer(QByteArray("\r\nFirmware loader ready: ACK starts the update, NAK to exit.\r\n"));
            return true;
        }
        if (!loader.active)
            return false;
        loader.pending += bytes;
        if (loader.pending == QByteArray(1, nak)) {
            loader.active = false;
            return true;
        }
        if (loader.exchange == 1 && loader.pending == QByteArray(1, ack)) {
            loader.pending.clear();
            answer(loader.flashInfo);
        } else if (loader.exchange == 2 && loader.pending.size() >= 3) {
            loader.sectors = static_cast<quint8>(loader.pending[1]) << 8 | static_cast<quint8>(loader.pending[2]);
            loader.pending.clear();
            answer(QByteArray(1, ack));
        } else if (loader.exchange >= 3 && loader.pending.size() >= loader.sectorSize) {
            loader.flashed += loader.pending.left(loader.sectorSize);
            loader.pending.remove(0, loader.sectorSize);
            answer(QByteArray(loader.exchange == loader.twoAcksAt ? 2 : 1, loader.exchange == loader.nakAt ? nak : ack), 2);
        }
        return true;
    }

    // The loader's answer to the exchange that is now complete.
    void answer(const QByteArray &bytes, int delayMs = 5)
    {
        const int at = loader.exchange++;
        if (at == loader.dropAt) {
            net.peer->drop();
            return;
        }
        if (loader.silentFrom >= 0 && at >= loader.silentFrom)
            return;
        net.modem.say(at == loader.garbageExchange ? loader.garbageAt : bytes, delayMs);
    }

    QString image(int size, const QDate &date = imageDate)
    {
        const QString file = dir.filePath(QStringLiteral("KR330_217.kr3"));
        test::writeFile(file, firmwareImage(size, date));
        return file;
    }
    bool run(const QString &file, qint64 limitMs = 120000)
    {
        if (!update.startUpdate(file))
            return false;
        return net.runUntil([this] { return !update.isRunning(); }, limitMs);
    }
    QByteArray afterCommand() const
    {
        const QByteArray written = net.written();
        const qsizetype at = written.indexOf("UPDATE\r");
        return at < 0 ? QByteArray() : written.mid(at + 7);
    }
    QString lastEvent() const { return net.messages().isEmpty() ? QString() : net.messages().last(); }

    QTemporaryDir dir;
    test::ScriptedLink net;
    Loader loader;
    ModemIdentifier identifier{net.link, net.log, net.dialogs, defaultIdentificationMask};
    FirmwareUpdate update{net.link, identifier, net.dialogs, net.log};
};

TEST_F(UpdateMachineTest, TheImageGoesOutSectorBySectorZeroFilled)
{
    const QString file = image(10 * 256 + 100);
    ASSERT_TRUE(run(file));
    EXPECT_EQ(loader.sectors, 11);
    EXPECT_EQ(loader.flashed, test::zeroFilled(firmwareImage(10 * 256 + 100, imageDate), 256));
    EXPECT_EQ(afterCommand().left(4), QByteArray(1, ack) + ack + QByteArray::fromHex("000B"));
    EXPECT_TRUE(net.dialogs.boxes.isEmpty());
    EXPECT_TRUE(lastEvent().startsWith(QStringLiteral("0FIRMWARE UPDATE: 2660 bytes in 11 sectors of 256 bytes written in ")))
        << lastEvent().toStdString();
    EXPECT_EQ(update.progress().status(), QStringLiteral("UPDATE: END"));
    EXPECT_FALSE(net.link.conversation().isBusy());
    EXPECT_FALSE(update.imageOpen());
}

struct UpdateCase
{
    const char *name;
    std::function<void(Loader &)> fault;
    const char *infoBox;     // "" for none
    bool nakSent;            // the abort path told the loader
    const char *reason;      // the end of the Error line
};

void PrintTo(const UpdateCase &c, std::ostream *out)
{
    *out << c.name;
}

class UpdateFaultTest : public UpdateMachineTest, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(UpdateFaultTest, EndsThroughTheEndPath)
{
    const UpdateCase &c = GetParam();
    c.fault(loader);
    ASSERT_TRUE(run(image(10 * 256)));
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")), *c.infoBox ? QStringList{QString::fromLatin1(c.infoBox)} : QStringList{});
    EXPECT_EQ(afterCommand().endsWith(nak), c.nakSent) << afterCommand().toHex().toStdString();
    EXPECT_TRUE(lastEvent().startsWith(QStringLiteral("1FIRMWARE UPDATE: stopped "))) << lastEvent().toStdString();
    EXPECT_TRUE(lastEvent().endsWith(QString::fromLatin1(c.reason))) << lastEvent().toStdString();
    EXPECT_EQ(update.progress().status(), QStringLiteral("UPDATE: END"));
    EXPECT_FALSE(net.link.conversation().isBusy());
    EXPECT_FALSE(update.imageOpen());
}

const UpdateCase updateCases[] = {
    {"SilentAfterUpdate", [](Loader &l) { l.silentFrom = 0; }, "TimeOut", true, "no answer to the update command"},
    {"NoFlashInformation", [](Loader &l) { l.silentFrom = 1; }, "TimeOut", true, "no flash information from the modem"},
    {"NoAckToTheCount", [](Loader &l) { l.silentFrom = 2; }, "TimeOut", true, "no ACK to the sector count"},
    {"NoAckToSector4", [](Loader &l) { l.silentFrom = 6; }, "TimeOut", true, "no ACK to sector 4"},
    {"NakToSector3", [](Loader &l) { l.nakAt = 5; }, "", true, "the modem answered 15 to sector 3"},
    {"TwoAcksToSector1", [](Loader &l) { l.twoAcksAt = 3; }, "", true, "the modem answered 06 06 to sector 1"},
    {"GarbageForTheCount", [](Loader &l) { l.garbageExchange = 2; l.garbageAt = "\r\ncmd: "; }, "", true,
     "the modem answered 0D 0A 63 6D 64 3A 20 to the sector count"},
    {"UnknownChip", [](Loader &l) { l.flashInfo = QByteArray::fromHex("02DA00002F58"); }, "", true, "the flash chip is unknown"},
    {"LinkLostAtTheCount", [](Loader &l) { l.dropAt = 2; }, "", false, "the link closed"},
    {"LinkLostAtSector4", [](Loader &l) { l.dropAt = 6; }, "", false, "the link closed"},
};

INSTANTIATE_TEST_SUITE_P(Faults, UpdateFaultTest, ::testing::ValuesIn(updateCases),
                         [](const ::testing::TestParamInfo<UpdateCase> &p) { return std::string(p.param.name); });

TEST_F(UpdateMachineTest, ASecondPressIsRefusedBeforeItSendsAnything)
{
    const QString file = image(40 * 256);
    ASSERT_TRUE(update.startUpdate(file));
    ASSERT_TRUE(net.runUntil([this] { return update.sectorsDone() >= 2; }));
    const QByteArray before = net.written();
    EXPECT_FALSE(update.startUpdate(file));
    EXPECT_EQ(net.written(), before);
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")),
              QStringList{QStringLiteral("The modem is busy (FIRMWARE UPDATE).\n\rPlease try again when it has finished.")});
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }));
    EXPECT_EQ(loader.flashed, firmwareImage(40 * 256, imageDate));
}

TEST_F(UpdateMachineTest, AStopSendsNakAndSaysHowFarItGot)
{
    ASSERT_TRUE(update.startUpdate(image(40 * 256)));
    ASSERT_TRUE(net.runUntil([this] { return update.sectorsDone() >= 5; }));
    update.stop(QStringLiteral("the program closes"));
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }, 1000));
    EXPECT_TRUE(afterCommand().endsWith(nak));
    EXPECT_TRUE(lastEvent().contains(QStringLiteral("sector 5 of 40"))) << lastEvent().toStdString();
    EXPECT_TRUE(lastEvent().endsWith(QStringLiteral(": the program closes")));
}

// The date question stays open while the session ticks on; a No given
// within the loader's patience goes on with the transfer.
TEST_F(UpdateMachineTest, ADateQuestionAnsweredInTimeGoesOn)
{
    loader.flashInfo = QByteArray::fromHex("1FDA0000FF7F");   // the flash is newer than the image
    net.dialogs.holdQuestions = true;
    ASSERT_TRUE(update.startUpdate(image(3 * 256)));
    ASSERT_TRUE(net.runUntil([this] { return !net.dialogs.heldQuestions.isEmpty(); }));
    const QByteArray sent = net.written();
    net.advance(2000);
    EXPECT_EQ(net.written(), sent);   // nothing goes to the loader while the operator thinks
    net.dialogs.answerHeld(false);
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }));
    EXPECT_EQ(loader.flashed, firmwareImage(3 * 256, imageDate));
}

TEST_F(UpdateMachineTest, ADateQuestionAnsweredAfterTheLoadersPatienceSendsNoCount)
{
    loader.flashInfo = QByteArray::fromHex("1FDA0000FF7F");
    net.dialogs.holdQuestions = true;
    ASSERT_TRUE(update.startUpdate(image(3 * 256)));
    ASSERT_TRUE(net.runUntil([this] { return !net.dialogs.heldQuestions.isEmpty(); }));
    net.advance(FirmwareUpdate::defaultLoaderPatienceMs + 100);
    net.dialogs.answerHeld(false);
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }));
    EXPECT_TRUE(loader.flashed.isEmpty());
    EXPECT_EQ(afterCommand(), QByteArray(1, ack) + nak);
    EXPECT_TRUE(lastEvent().contains(QStringLiteral("the modem's loader stopped waiting while the question was open")));
}

} // namespace
} // namespace z7

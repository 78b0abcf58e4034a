/*
 * Covers parameter sets that are loaded, edited and saved without a modem and written to one
 * later. A set file enters through a scripted file dialog, and its suffix or the user's choice
 * gives the table a model. That model is compared with the identified modem when the write starts,
 * so the write either goes through or stops before a setting is sent. Tests check the table's
 * model and its count of changed rows along with the simulator's received bytes.
 */
#include "params/parameteractions.h"
#include "params/setfile.h"
#include "params/setfilestore.h"
#include "support/exchangefixture.h"
#include "support/linkparams.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// CSDelay is at index 1, the row the tests edit by number, so the order matters. No value here
// equals 17, which marks an edit.
const QList<ParameterRow> kr320Set = {
    {QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")},
    {QStringLiteral(">"), QStringLiteral("CSDelay"), QStringLiteral("opt"), QStringLiteral("5")},
    {QStringLiteral("PACket"), QStringLiteral("MYcall"), QStringLiteral("opt"), QStringLiteral("DL1ABC")},
};

// A set prepared with no modem at hand: the simulated modem is there, but
// the link stays closed until a test opens it.
class OfflineTest : public ::testing::Test, protected test::ExchangeOnClockFixture
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Loads a set file as "load parameters" does, the dialog answering `name`.
    void load(const QString &name)
    {
        // The answer has to be in place before the call, because the scripted dialog replies as
        // soon as it is asked.
        sim.dialogs.fileAnswers = {name};
        files.loadParameters();
    }

    QTemporaryDir dir;
    SetFileStore &files = sim.modem.setFiles();
    ParameterActions &actions = sim.modem.parameters();
};

TEST_F(OfflineTest, LoadEditAndSaveRoundTripWithNoLinkOpen)
{
    // saveSetFile returns something empty on success, so the assertion stops the test when the
    // file was not written.
    ASSERT_TRUE(saveSetFile(kr320Set, path(QStringLiteral("prepared.set")), defaultSetFileSeed).isEmpty());
    // The plain .set suffix does not name a model, so loading asks for it; KR-320 becomes model
    // type 9.
    sim.dialogs.choiceAnswers = {QStringLiteral("KR-320")};
    load(path(QStringLiteral("prepared.set")));
    ASSERT_EQ(sim.dialogs.texts(QStringLiteral("choice")).size(), 1);
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("choice")).first().endsWith(
        QStringLiteral("Which modem are these parameters for? [KR-330|KR-320|KR-310]")));
    EXPECT_EQ(sim.dialogs.fileRequests.first().filter, QStringLiteral("Setting files|*.setk330 *.setk320 *.setk310 *.set"));
    EXPECT_EQ(table.rows(), kr320Set);
    EXPECT_EQ(table.modelType(), 9);
    EXPECT_EQ(table.changedCount(), 3);   // nothing of it is in a modem yet

    table.setValue(1, QStringLiteral("17"));
    sim.dialogs.fileAnswers = {path(QStringLiteral("edited.setk320"))};
    files.saveParameters();
    EXPECT_EQ(sim.dialogs.fileRequests.last().filter, QStringLiteral("KR-320 setting file|*.setk320"));
    // Emptied so that the rows checked afterwards can only come from the saved file.
    table.clearRows();
    load(path(QStringLiteral("edited.setk320")));
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("choice")).size(), 1);   // the suffix says the model
    ASSERT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.row(1).value, QStringLiteral("17"));
    EXPECT_EQ(table.modelType(), 9);
    EXPECT_FALSE(sim.link.isModemOpen());
    // Loading, editing and saving must not send a single byte to the simulated modem.
    EXPECT_EQ(sim.side.received, QByteArray());
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("error")).isEmpty());
}

TEST_F(OfflineTest, NoModelPickedLoadsNothing)
{
    ASSERT_TRUE(saveSetFile(kr320Set, path(QStringLiteral("prepared.set")), defaultSetFileSeed).isEmpty());
    // No choice is scripted here, so the question for the model stays unanswered. The table is
    // left without rows and with model type 0, which means no model.
    load(path(QStringLiteral("prepared.set")));
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.modelType(), 0);
}

// Runs each write test twice, since with backups on a read of the modem comes before the write and
// the model check has to hold on that path too.
struct WriteCase
{
    const char *name;
    bool backups;
};

class OfflineWriteOnClockTest : public OfflineTest, public ::testing::WithParamInterface<WriteCase>
{
};

// The rows go only to a modem of their model: refused after the
// identification, before a setting is sent, with or without a backup first.
TEST_P(OfflineWriteOnClockTest, TheWriteIsRefusedForAnotherModel)
{
    actions.backup().setEnabled(GetParam().backups);
    ASSERT_TRUE(saveSetFile(kr320Set, path(QStringLiteral("prepared.setk320")), defaultSetFileSeed).isEmpty());
    load(path(QStringLiteral("prepared.setk320")));
    ASSERT_EQ(table.modelType(), 9);
    actions.writeParameters();
    // Waits for the error first and for the lock second. Testing the lock alone could succeed
    // before the write had got anywhere.
    ASSERT_TRUE(sim.runUntil([this] { return !sim.dialogs.texts(QStringLiteral("error")).isEmpty(); }, test::ClockMs{20000}));
    ASSERT_TRUE(sim.runUntil([this] { return !busy.isLocked(); }, test::ClockMs{5000}));
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("These parameters are for a KR-320, but the connected modem is a KR-330. Nothing was written.")});
    EXPECT_TRUE(sim.side.received.contains("VER ##"));   // it was identified
    // A backup would have asked for CSDelay as well, so its absence shows that the refusal comes
    // before the backup's read and not just before the first setting.
    EXPECT_FALSE(sim.side.received.contains("CSDelay"));
    // The folder may be missing or empty; either way no backup was left behind.
    EXPECT_FALSE(QDir(files.backupFolder()).exists() && !QDir(files.backupFolder()).isEmpty());
    // All three rows keep their marks, so the set can still be written to a fitting modem.
    EXPECT_EQ(table.changedCount(), 3);
}

TEST_P(OfflineWriteOnClockTest, AModemOfTheModelTakesTheRows)
{
    actions.backup().setEnabled(GetParam().backups);
    sim.simulated().identity.modelLetter = 'I';   // a KR-320
    ASSERT_TRUE(saveSetFile(kr320Set, path(QStringLiteral("prepared.setk320")), defaultSetFileSeed).isEmpty());
    load(path(QStringLiteral("prepared.setk320")));
    table.setValue(1, QStringLiteral("17"));
    actions.writeParameters();
    // Reading for a backup does not alter the simulator, so the value 17 can only come from the
    // write.
    ASSERT_TRUE(sim.runUntil([this] { return sim.simulated().value("CSDelay") == "17"; }, test::ClockMs{20000}));
    ASSERT_TRUE(sim.runUntil([this] { return !busy.isLocked(); }, test::ClockMs{5000}));
    EXPECT_EQ(sim.simulated().value("PACket MYcall"), QByteArray("DL1ABC"));
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("error")).isEmpty());
    EXPECT_EQ(table.changedCount(), 0);
    // One file with backups on and none with them off, which also shows that the switch works.
    EXPECT_EQ(QDir(files.backupFolder()).entryList(QDir::Files).size(), GetParam().backups ? 1 : 0);
}

// The last argument turns the name field into the test's suffix, such as WithBackup. googletest
// wants these names unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, OfflineWriteOnClockTest,
                         ::testing::Values(WriteCase{"WithBackup", true}, WriteCase{"WithoutBackup", false}),
                         [](const ::testing::TestParamInfo<WriteCase> &param) { return std::string(param.param.name); });

} // namespace
} // namespace z7

/*
 * Checks the parameters page on a small table and a simulated modem: columns, busy lock, search,
 * changed count and file folders. The page watches a table and a lock shared with the fixture, so
 * the tests change those directly and read the effect from the page's labels and buttons. The last
 * test takes the long path: a set file is compared with the modem's values, the result appears in
 * a window, and the checked rows are written back. The simulation runs on its own clock, so that
 * test waits by running the clock forward until a condition holds.
 */
#include "controls/mybutton.h"
#include "params/frmcompare.h"
#include "params/parameteractions.h"
#include "params/parameterspage.h"
#include "params/setfile.h"
#include "params/setfilestore.h"
#include "support/exchangefixture.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// The base fixture supplies the table, the busy lock and the simulated modem, and as a base class
// it is built before the page and destroyed after it. The members below are built in the order
// written, so actions must stay above page, which is constructed from it.
class ParametersPageTest : public ::testing::Test, protected test::ExchangeOnClockFixture
{
protected:
    void SetUp() override
    {
        table.setRows({{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")},
                       {QStringLiteral("ADECoder"), QStringLiteral("All"), QStringLiteral("opt"), QStringLiteral("1")}});
        // The page is given a fixed size and shown so that the column widths and cell positions
        // the tests use are laid out.
        page.resize(690, 400);
        page.show();
    }
    TMyButton *button(const char *name) { return page.findChild<TMyButton *>(QLatin1String(name)); }

    QTemporaryDir dir;
    SetFileStore &files = sim.modem.setFiles();
    ParameterActions &actions = sim.modem.parameters();
    ParametersPage page{actions, busy};
};

TEST_F(ParametersPageTest, TableHasItsFourColumnsAndIsReadOnly)
{
    QTableView &view = page.tableView();
    const QHeaderView *header = view.horizontalHeader();
    EXPECT_EQ(table.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Submenu"));
    EXPECT_EQ(table.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Value"));
    EXPECT_EQ(header->sectionSize(0), 120);
    EXPECT_EQ(header->sectionSize(1), 160);
    // The third column, which holds "opt" in these rows, stays in the model but is squeezed to one
    // pixel. Column numbers therefore still match the model: the value is column 3.
    EXPECT_EQ(header->sectionSize(2), 1);
    EXPECT_GE(header->sectionSize(3), 100);
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    // Read-only is kept twice: the view starts no editing, and the model does not mark the cell as
    // editable.
    EXPECT_FALSE(table.flags(table.index(0, 3)) & Qt::ItemIsEditable);
}

TEST_F(ParametersPageTest, BusyLockDisablesTheButtons)
{
    busy.setLocked(true);
    // The loop names each button that talks to the modem or handles files. One left out of the
    // lock would let a second action start while another is running.
    for (const char *name : {"mbtnReadPara", "mbtnWritePara", "mbtnLoadPara", "mbtnSavePara", "mbtnLoadBackup", "mbtnCompare"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    busy.setLocked(false);
    EXPECT_TRUE(button("mbtnSavePara")->isEnabled());
    EXPECT_EQ(button("mbtnReadPara")->caption(), QStringLiteral("read parameters"));
    EXPECT_EQ(button("mbtnReadPara")->width(), 105);
}

TEST_F(ParametersPageTest, DoubleClickAsksForTheEditorOnTheRow)
{
    QSignalSpy edit(&page, &ParametersPage::editRequested);
    QTableView &view = page.tableView();
    // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not to
    // the view around it.
    const QRect cell = view.visualRect(table.index(1, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    // More than one request is accepted. What counts is that the last one carries the row that was
    // clicked, here 1.
    ASSERT_GE(edit.count(), 1);
    EXPECT_EQ(edit.last().at(0).toInt(), 1);
}

// The search ignores case, looks at the help text as well as the cells, and follows the table when
// rows are added. The label gives the rows shown and the total, so both numbers have to be kept up
// to date.
TEST_F(ParametersPageTest, TheSearchFiltersAsOneTypesAndCountsTheRowsShown)
{
    table.setRows({{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")},
                   {QStringLiteral("ADECoder"), QStringLiteral("All"), QStringLiteral("opt"), QStringLiteral("1")},
                   {QStringLiteral("ADECoder"), QStringLiteral("Navtex"), QStringLiteral("opt"), QStringLiteral("0")},
                   {QStringLiteral("PACket"), QStringLiteral("MYcall"), QStringLiteral("opt"), QStringLiteral("DL1ABC")}});
    QLineEdit &search = page.searchField();
    EXPECT_EQ(page.shownText(), QStringLiteral("4 of 4 rows"));
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("lblShown"))->text(), QStringLiteral("4 of 4 rows"));
    // "adec" matches the submenu ADECoder of rows 1 and 2, so 2 of 4 remain.
    QTest::keyClicks(&search, QStringLiteral("adec"));
    EXPECT_EQ(page.shownText(), QStringLiteral("2 of 4 rows"));
    EXPECT_FALSE(page.isRowShown(0));
    EXPECT_TRUE(page.isRowShown(1));
    search.clear();
    QTest::keyClicks(&search, QStringLiteral("ctrl-y"));   // the help text of BKchr
    EXPECT_EQ(page.shownText(), QStringLiteral("1 of 4 rows"));
    EXPECT_TRUE(page.isRowShown(0));
    // Rows that come later are searched too.
    table.addRow({QStringLiteral(">"), QStringLiteral("CHOchr"), QStringLiteral("opt"), QStringLiteral("1")});
    // The new row does not match "ctrl-y", so only the total rises, from 4 to 5.
    EXPECT_EQ(page.shownText(), QStringLiteral("1 of 5 rows"));
    QTest::keyClick(&search, Qt::Key_Escape);
    EXPECT_TRUE(search.text().isEmpty());
    EXPECT_EQ(page.shownText(), QStringLiteral("5 of 5 rows"));
}

TEST_F(ParametersPageTest, CtrlFGoesToTheSearchField)
{
    page.activateWindow();
    // The focus is put on the table first; otherwise the search field might have it already and
    // the check would prove nothing.
    page.tableView().setFocus();
    // A shortcut reaches its target only in the active window, and activation may come late, so
    // the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QTest::keySequence(&page.tableView(), QKeySequence::Find);
    EXPECT_TRUE(page.searchField().hasFocus());
}

TEST_F(ParametersPageTest, TheChangedCountFollowsTheMarks)
{
    auto *label = page.findChild<QLabel *>(QStringLiteral("lblChanged"));
    EXPECT_TRUE(label->text().isEmpty());
    table.setValue(0, QStringLiteral("26"));
    table.setValue(1, QStringLiteral("0"));
    EXPECT_EQ(label->text(), QStringLiteral("2 changed, not written"));
    // The function picks the rows that count as written. Only BKchr loses its mark, so one of the
    // two changes is left.
    table.markWritten([](const ParameterRow &row) { return row.command == QStringLiteral("BKchr"); });
    EXPECT_EQ(label->text(), QStringLiteral("1 changed, not written"));
}

TEST_F(ParametersPageTest, LoadBackupStartsInTheBackupFolder)
{
    button("mbtnLoadBackup")->click();
    ASSERT_EQ(sim.dialogs.fileRequests.size(), 1);
    EXPECT_EQ(sim.dialogs.fileRequests[0].folder, appDir.filePath(QStringLiteral("settings/backup/")));
    button("mbtnLoadPara")->click();
    EXPECT_EQ(sim.dialogs.fileRequests[1].folder, appDir.filePath(QStringLiteral("settings/")));
}

// The page on the simulated KR-330, its timing on the hand-driven clock.
class ParametersPageOnClockTest : public ParametersPageTest
{
};

// "compare..." on the simulated KR-330 with a set that differs in one value.
TEST_F(ParametersPageOnClockTest, TheCompareWindowShowsTheComparisonAndWritesTheCheckedRows)
{
    const QString set = dir.filePath(QStringLiteral("set.setk330"));
    // saveSetFile returns an error text, and an empty one means that the file was saved.
    ASSERT_TRUE(saveSetFile({{QStringLiteral(">"), QStringLiteral("CSDelay"), QStringLiteral("opt"), QStringLiteral("17")},
                             {QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")}},
                            set, defaultSetFileSeed)
                    .isEmpty());
    // The answer has to be queued before the click, because the click is what asks for the file.
    sim.dialogs.fileAnswers = {set};
    button("mbtnCompare")->click();
    TfrmCompare &window = page.compareWindow();
    // The window appears only after the modem's values have been read, so the clock runs until
    // then, for at most 20000 ms. On failure the messages and error boxes are printed.
    ASSERT_TRUE(sim.runUntil([&window] { return window.isVisible(); }, test::ClockMs{20000}))
        << sim.messages().join(u'|').toStdString() << sim.dialogs.texts(QStringLiteral("error")).join(u'|').toStdString();
    // The file holds two settings: CSDelay differs and BKchr is the same. The other settings come
    // from the modem alone.
    EXPECT_EQ(window.summaryText(), QStringLiteral("1 differ, 0 only in the file, 93 only in the modem, 4 read-only, 1 the same"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblCompareSummary"))->text(), window.summaryText());
    window.findChild<QCheckBox *>(QStringLiteral("chkDifferencesOnly"))->setChecked(true);
    // The filter keeps the 1 differing row and the 93 found only in the modem, together 94. The
    // equal row and the 4 read-only ones are hidden.
    EXPECT_EQ(window.table().rowCount(), 94);
    auto *write = window.findChild<TMyButton *>(QStringLiteral("mbtnWriteSelected"));
    ASSERT_TRUE(write->isEnabled());
    write->click();
    EXPECT_FALSE(window.isVisible());
    // Both conditions are needed: the value must have reached the modem, and the write must have
    // finished and released the lock.
    EXPECT_TRUE(sim.runUntil([this] { return sim.simulated().value("CSDelay") == "17" && !busy.isLocked(); }, test::ClockMs{20000}));
}

} // namespace
} // namespace z7

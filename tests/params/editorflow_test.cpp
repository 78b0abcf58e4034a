/*
 * Runs the whole way of an edited value: read from the simulated modem into the table, opened by a
 * double click on the page, changed in the editor, and sent back by the write button. Page and
 * editor work on one table and one busy lock, so the table is where an edit waits until it is
 * written. Waiting is done by running the simulation until a condition holds, mostly until the
 * lock is free again. Further tests cover the marks of changed rows, stepping through a filtered
 * table, and the editor's refusal to open during a read.
 */
#include "controls/mybutton.h"
#include "params/paraedit.h"
#include "params/parameteractions.h"
#include "params/parameterspage.h"
#include "params/setfilestore.h"
#include "support/exchangefixture.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// The PARAMETERS page with the editor wired to it as the main window does,
// on a simulated KR-330 on the hand-driven clock.
class EditorFlowOnClockTest : public ::testing::Test, protected test::ExchangeOnClockFixture
{
protected:
    void SetUp() override
    {
        // The view needs a real size and must be shown, because the double clicks below are aimed
        // at cell rectangles.
        page.resize(690, 500);
        page.show();
        // Editor and table view share one selection model, so both work with the same current row.
        editor.setSelectionModel(page.tableView().selectionModel());
        // Lets the editor ask the page which rows the search leaves visible when it steps back or
        // forward.
        editor.setRowShown([this](int row) { return page.isRowShown(row); });
        QObject::connect(&page, &ParametersPage::editRequested, &editor, &TfrmParaEdit::openOnRow);
    }

    TMyButton *pageButton(const char *name) { return page.findChild<TMyButton *>(QLatin1String(name)); }
    template <typename T> T *editorChild(const char *name) { return editor.findChild<T *>(QLatin1String(name)); }

    int rowOf(const QString &key) const
    {
        for (int i = 0; i < table.rowCount(); ++i) {
            if (rowKey(table.row(i).submenu, table.row(i).command) == key)
                return i;
        }
        return -1;
    }

    void doubleClick(const QString &key)
    {
        // Scrolls first, since visualRect is relative to the viewport and a row out of sight would
        // put the click outside it. The key must be in the table, or the cell is invalid.
        QTableView &view = page.tableView();
        const QModelIndex cell = table.index(rowOf(key), ParameterTable::CommandColumn);
        view.scrollTo(cell);
        const QPoint at = view.visualRect(cell).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
    }

    QTemporaryDir dir;
    SetFileStore &files = sim.modem.setFiles();
    ParameterActions &actions = sim.modem.parameters();
    ParametersPage page{actions, busy};
    // Declared after the page it is given, so it is destroyed first. A Qt parent deletes its
    // remaining children, which must not happen to a member object.
    TfrmParaEdit editor{table, index, busy, &page};
};

TEST_F(EditorFlowOnClockTest, EditedValuesReachTheModemWithWriteParameters)
{
    pageButton("mbtnReadPara")->click();
    ASSERT_TRUE(busy.isLocked());
    // The time limit is simulated time on the hand-driven clock, not a real wait.
    ASSERT_TRUE(sim.runUntil([this] { return !busy.isLocked(); }, test::ClockMs{20000}));
    ASSERT_EQ(table.rowCount(), 99);

    doubleClick(QStringLiteral("CSDelay"));
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.commandLine(), QStringLiteral("CSDelay"));
    auto *spin = editorChild<QSpinBox>("asedtPara");
    EXPECT_EQ(spin->value(), 5);
    spin->setFocus();
    // Selecting the old text lets the typed 17 replace the 5; without it the digits would be added
    // to it.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("17"));
    editorChild<TMyButton>("mbtnOk")->click();
    EXPECT_FALSE(editor.isVisible());

    doubleClick(QStringLiteral("PACket APRS SYmbol"));
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.currentPageName(), QStringLiteral("tabSym"));
    auto *number = editorChild<QLineEdit>("nedtSymNr");
    number->setFocus();
    number->clear();
    QTest::keyClicks(number, QStringLiteral("30"));
    // Picks the symbol table. With number 30 and overlay 5 the editor composes the value "a30 5"
    // that is checked further down.
    editorChild<TMyButton>("mbtnSymA")->click();
    auto *overlay = editorChild<QLineEdit>("edtSymTab");
    overlay->setFocus();
    QTest::keyClick(overlay, '5');
    editorChild<TMyButton>("mbtnOk")->click();

    // Nothing went to the modem yet; the page counts what did not.
    EXPECT_EQ(page.changedText(), QStringLiteral("2 changed, not written"));
    // The table already holds 17 while the modem still has 5: OK in the editor changes the table
    // only.
    EXPECT_EQ(sim.simulated().value("CSDelay"), QByteArray("5"));
    EXPECT_EQ(table.row(rowOf(QStringLiteral("CSDelay"))).value, QStringLiteral("17"));
    EXPECT_EQ(table.row(rowOf(QStringLiteral("PACket APRS SYmbol"))).value, QStringLiteral("a30 5"));

    // Answers the question whether to store in non-volatile memory, which the storedValue check
    // below relies on.
    sim.dialogs.confirmAnswers = {true};
    pageButton("mbtnWritePara")->click();
    ASSERT_TRUE(sim.runUntil([this] { return !busy.isLocked(); }, test::ClockMs{20000}));
    EXPECT_FALSE(engine.hadError());
    EXPECT_EQ(sim.simulated().value("CSDelay"), QByteArray("17"));
    EXPECT_EQ(sim.simulated().value("PACket APRS SYmbol"), QByteArray("a30 5"));
    // Storing has its own wait, because the stored value may follow after the lock has been
    // released.
    EXPECT_TRUE(sim.runUntil([this] { return sim.simulated().storedValue("PACket APRS SYmbol") == "a30 5"; }, test::ClockMs{5000}));
    EXPECT_TRUE(page.changedText().isEmpty());
}

// A value the modem refuses keeps its mark; the others lose theirs.
TEST_F(EditorFlowOnClockTest, AfterAWriteOnlyTheRowsTheModemRefusedStayMarked)
{
    actions.readParameters();
    ASSERT_TRUE(sim.runUntil([this] { return !busy.isLocked(); }, test::ClockMs{20000}));
    table.setValue(rowOf(QStringLiteral("CSDelay")), QStringLiteral("17"));
    table.setValue(rowOf(QStringLiteral("BRightn")), QStringLiteral("9"));
    // The fault is keyed to the command with its value, so setting 9 is refused while the other
    // two commands go through.
    sim.simulated().faults.refusedCommands = {"BRightn 9"};
    table.setValue(rowOf(QStringLiteral("ANotch")), QStringLiteral("1"));
    EXPECT_EQ(page.changedText(), QStringLiteral("3 changed, not written"));
    pageButton("mbtnWritePara")->click();
    // Needs both conditions: the new ANotch value shows that the write took effect, and the free
    // lock shows that it has ended. Of three marks, the two accepted rows lose theirs and one
    // remains.
    ASSERT_TRUE(sim.runUntil([this] { return sim.simulated().value("ANotch") == "1" && !busy.isLocked(); }, test::ClockMs{30000}));
    EXPECT_EQ(page.changedText(), QStringLiteral("1 changed, not written"));
    EXPECT_TRUE(table.isChanged(rowOf(QStringLiteral("BRightn"))));
    EXPECT_FALSE(table.isChanged(rowOf(QStringLiteral("CSDelay"))));
}

// With a search, "<<" and ">>" walk the rows shown.
TEST_F(EditorFlowOnClockTest, TheEditorWalksTheRowsTheSearchShows)
{
    table.setRows({{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")},
                   {QStringLiteral(">"), QStringLiteral("BRightn"), QStringLiteral("opt"), QStringLiteral("5")},
                   {QStringLiteral(">"), QStringLiteral("CHOchr"), QStringLiteral("opt"), QStringLiteral("1")}});
    // "chr" matches BKchr and CHOchr and hides BRightn between them. Stepping forward from row 0
    // must therefore land on row 2, and both ends of the walk count shown rows only.
    page.searchField().setText(QStringLiteral("chr"));
    doubleClick(QStringLiteral("BKchr"));
    ASSERT_TRUE(editor.isVisible());
    EXPECT_FALSE(editorChild<TMyButton>("mbtnPrev")->isEnabled());
    editorChild<TMyButton>("mbtnNext")->click();
    EXPECT_EQ(editor.commandLine(), QStringLiteral("CHOchr"));
    EXPECT_FALSE(editorChild<TMyButton>("mbtnNext")->isEnabled());
}

TEST_F(EditorFlowOnClockTest, TheEditorStaysClosedWhileTheTableIsRead)
{
    table.setRows({{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")}});
    pageButton("mbtnReadPara")->click();
    ASSERT_TRUE(busy.isLocked());
    // Emitted directly, without the mouse, so it is the editor's own slot that has to refuse while
    // the lock is held.
    emit page.editRequested(0);
    EXPECT_FALSE(editor.isVisible());
    ASSERT_TRUE(sim.runUntil([this] { return !busy.isLocked(); }, test::ClockMs{20000}));
    // Once the lock is free the same request works, now on the rows that came from the modem.
    doubleClick(QStringLiteral("BKchr"));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.commandLine(), QStringLiteral("BKchr"));
}

} // namespace
} // namespace z7

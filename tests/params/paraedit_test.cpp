/*
 * Drives the parameter editor through its own widgets and checks what ends up in the parameter
 * table. The usual path is to open the editor on a row, often with a value given for that row,
 * look at the page, the kind line and the help text chosen for it, change the input and press OK.
 * The value is then read back from the table by its key. Other tests walk from row to row, close
 * the editor without storing, or let a busy lock or a reload close it. The last ones check widget
 * names and work the buttons through accessibility.
 */
#include "editorfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace z7 {
namespace {

using test::EditorTest;

TEST_F(EditorTest, IsTheBorderlessModalWindowOfItsSize)
{
    EXPECT_EQ(editor.size(), QSize(440, 319));
    EXPECT_TRUE(editor.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(editor.isModal());
    EXPECT_TRUE(editor.windowTitle().startsWith(QStringLiteral("Z7config")));
    // The flags, size and title above hold before the first open. Opening adds visibility, and the
    // modality must then be the one that blocks the whole application.
    open(QStringLiteral("BKchr"));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.windowModality(), Qt::ApplicationModal);
}

// One row of the case table gives the cell value and everything the editor must derive from the
// description. The key joins submenu and command with a blank, while the command line shows them
// with " > " between. The unit is part of the kind line only where the setting has one, so the
// BKchr text ends after its default.
TEST_F(EditorTest, RangeValuesShowLimitsDefaultAndUnit)
{
    struct Case
    {
        const char *key;
        const char *value;
        const char *command;
        const char *kind;
        int min, max, shown;
    };
    // In the last case the cell holds a number followed by a remark. Only the leading number
    // counts, so "17 (Ctrl-Q)" shows as 17.
    const Case cases[] = {
        {"CSDelay", "5", "CSDelay", "range value (min: 1 / max: 50 / default: 5) in x 10 msec", 1, 50, 5},
        {"ADECoder Delay", "120", "ADECoder > Delay", "range value (min: 10 / max: 300 / default: 30) in s", 10, 300, 120},
        {"BKchr", "25", "BKchr", "range value (min: 0 / max: 127 / default: 25)", 0, 127, 25},
        {"BKchr", "17 (Ctrl-Q)", "BKchr", "range value (min: 0 / max: 127 / default: 25)", 0, 127, 17},
    };
    for (const Case &c : cases) {
        open(QLatin1String(c.key), QLatin1String(c.value));
        EXPECT_EQ(editor.currentPageName(), QStringLiteral("tabInt")) << c.key;
        EXPECT_EQ(editor.commandLine(), QLatin1String(c.command));
        EXPECT_EQ(editor.kindLine(), QLatin1String(c.kind));
        EXPECT_EQ(spin()->minimum(), c.min) << c.key;
        EXPECT_EQ(spin()->maximum(), c.max) << c.key;
        EXPECT_EQ(spin()->value(), c.shown) << c.key;
    }
    // The loop ended on BKchr, so this is still the help text of that setting.
    EXPECT_EQ(editor.helpText(), QStringLiteral("ASCII code of the break-in character (25 = Ctrl-Y). Typing it turns the link direction round."));

    open(QStringLiteral("CSDelay"), QStringLiteral("5"));
    spin()->setFocus();
    // The whole text is selected so that the typed digits replace the 5 instead of joining it.
    spin()->selectAll();
    QTest::keyClicks(spin(), QStringLiteral("17"));
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("CSDelay")), QStringLiteral("17"));
    EXPECT_FALSE(editor.isVisible());
}

// The radio page gets its entries from the description, and the stored value is the number of the
// choice, not its position in the list. The two differ as soon as the first choice is not 0.
TEST_F(EditorTest, ChoicesComeFromTheHelpTextLines)
{
    open(QStringLiteral("MYLevel"), QStringLiteral("4"));
    EXPECT_EQ(editor.currentPageName(), QStringLiteral("tabRad"));
    EXPECT_EQ(editor.kindLine(), QStringLiteral("choice value (min: 1 / max: 4 / default: 4)"));
    EXPECT_EQ(editor.helpText(), QStringLiteral("Determines the maximum link level of the modem."));
    ASSERT_EQ(choices()->count(), 4);
    EXPECT_EQ(choices()->itemText(1), QStringLiteral("2:Level-II If able to use"));
    // Position is value minus minimum: 4 - 1 = 3, the last of the four entries.
    EXPECT_EQ(choices()->currentIndex(), 3);
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("MYLevel")), QStringLiteral("4"));

    // Without "min:" the first choice stands for 0.
    open(QStringLiteral("AUdio AUXInput"), QStringLiteral("1"));
    EXPECT_EQ(editor.kindLine(), QStringLiteral("choice value (min: 0 / max: 1 / default: 0)"));
    EXPECT_EQ(choices()->currentText(), QStringLiteral("1: MIC"));
    choices()->setFocus();
    // Up moves from "1: MIC" to the entry before it. That is position 0, and with a minimum of 0
    // it is stored as "0".
    QTest::keyClick(choices(), Qt::Key_Up);
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("AUdio AUXInput")), QStringLiteral("0"));
}

// The ON and OFF buttons act as a pair in which exactly one is down. The row's value decides which
// one, and the default appears only in the kind line.
TEST_F(EditorTest, SwitchShowsItsDefaultAndKeepsOneOfThePairPressed)
{
    open(QStringLiteral("ADECoder All"), QStringLiteral("0"));
    EXPECT_EQ(editor.currentPageName(), QStringLiteral("tabBol"));
    EXPECT_EQ(editor.kindLine(), QStringLiteral("on/off switch (Default: ON)"));
    TMyButton *on = button("mbtnOn");
    TMyButton *off = button("mbtnOff");
    // The row holds 0, so OFF is down although the default is ON.
    EXPECT_TRUE(off->isDown());
    EXPECT_FALSE(on->isDown());
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_TRUE(on->isDown());
    EXPECT_FALSE(off->isDown());
    QTest::mouseClick(on, Qt::LeftButton);   // a click on the pressed one switches back
    EXPECT_FALSE(on->isDown());
    EXPECT_TRUE(off->isDown());
    // After two clicks the pair is back at OFF. This third click sets ON, so the stored "1"
    // differs from the "0" the row started with.
    QTest::mouseClick(on, Qt::LeftButton);
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("ADECoder All")), QStringLiteral("1"));

    // A switch without "def:" defaults to OFF.
    const DescriptionIndex own(QList<QByteArray>{"NODEF                   ;cfm:ff typ:b inf:No default."});
    // The table and the description index are declared before the editor that is built on them, so
    // they are destroyed after it.
    ParameterTable oneRow;
    oneRow.setRows({test::EditorTest::row(">", "NODEF", "1")});
    TfrmParaEdit other(oneRow, own, busy);
    ASSERT_TRUE(other.openOnRow(0));
    EXPECT_EQ(other.kindLine(), QStringLiteral("on/off switch (Default: OFF)"));
    // The row's 1 presses ON even though the default is OFF.
    EXPECT_TRUE(other.findChild<TMyButton *>(QStringLiteral("mbtnOn"))->isDown());
}

// A string that is too short is dropped when OK is pressed, and one that is too long is cut off
// while it is being typed. The row therefore ends up with its old value or with one of allowed
// length.
TEST_F(EditorTest, StringsOutsideTheirLengthAreNotStored)
{
    open(QStringLiteral("BT PASSKEY"), QStringLiteral("48151623"));
    EXPECT_EQ(editor.currentPageName(), QStringLiteral("tabStr"));
    EXPECT_EQ(editor.kindLine(), QStringLiteral("character string (min: 4 / max: 8)"));
    EXPECT_FALSE(text()->isReadOnly());
    text()->clear();
    // Three characters are below the minimum of 4. OK then leaves the row as it was and shows no
    // message box.
    QTest::keyClicks(text(), QStringLiteral("123"));
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("BT PASSKEY")), QStringLiteral("48151623"));
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    open(QStringLiteral("BT PASSKEY"));
    text()->clear();
    QTest::keyClicks(text(), QStringLiteral("123456789"));
    // The field takes eight characters, so the ninth key has no effect and "123456789" stays
    // "12345678".
    EXPECT_EQ(text()->text(), QStringLiteral("12345678"));
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("BT PASSKEY")), QStringLiteral("12345678"));
}

// The length limit applies to typing, not to what the row already holds. If the field cut the text
// on opening, a mere look at the row followed by OK would shorten the stored value.
TEST_F(EditorTest, AValueLongerThanAllowedIsShownWholeAndKept)
{
    open(QStringLiteral("MYcall"), QStringLiteral("DL1ABC-15/P"));   // 11 of at most 10
    EXPECT_EQ(text()->text(), QStringLiteral("DL1ABC-15/P"));
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("MYcall")), QStringLiteral("DL1ABC-15/P"));

    // Characters the modem cannot take are refused.
    open(QStringLiteral("MYcall"), QStringLiteral("DL1ABC"));
    // The event carries key code 0 and only the text of the character, so the field has to judge
    // the character itself.
    QKeyEvent euro(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x20AC)));
    QApplication::sendEvent(text(), &euro);
    EXPECT_EQ(text()->text(), QStringLiteral("DL1ABC"));
}

TEST_F(EditorTest, InformationIsReadOnlyAndUnknownCommandsKeepTheirValue)
{
    open(QStringLiteral("BT MAC"));
    EXPECT_EQ(editor.currentPageName(), QStringLiteral("tabStr"));
    EXPECT_EQ(editor.kindLine(), QStringLiteral("info"));
    EXPECT_EQ(editor.commandLine(), QStringLiteral("BT > MAC"));
    EXPECT_TRUE(text()->isReadOnly());
    EXPECT_EQ(text()->text(), QStringLiteral("00:1A:7D:DA:71:13"));
    // Typing into the read-only field must change nothing, so OK leaves the address as it was.
    QTest::keyClicks(text(), QStringLiteral("zz"));
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("BT MAC")), QStringLiteral("00:1A:7D:DA:71:13"));

    open(QStringLiteral("NOSUCH"));
    EXPECT_EQ(editor.kindLine(), QStringLiteral("TYPE NOT DEFINED"));
    // A command without a description has no input page at all, hence the empty page name. OK must
    // still work and leave the cell alone.
    EXPECT_EQ(editor.currentPageName(), QString());
    EXPECT_EQ(editor.helpText(), QString());
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("NOSUCH")), QStringLiteral("x"));
}

// Some cell values have no counterpart in the input: a word or 99 in a range of 1 to 50, a choice
// number that is not listed, or a switch that is neither 0 nor 1. The input then shows something
// else, so OK may store it only after the operator has changed it.
TEST_F(EditorTest, InputsLeftAloneKeepValuesTheyCannotShow)
{
    struct Case
    {
        const char *key;
        const char *value;
    };
    for (const Case &c : {Case{"CSDelay", "fast"}, Case{"CSDelay", "99"}, Case{"MYLevel", "0"}, Case{"MYLevel", "x"},
                          Case{"ADECoder All", ""}, Case{"ADECoder All", "ON"}}) {
        open(QLatin1String(c.key), QLatin1String(c.value));
        button("mbtnOk")->click();
        EXPECT_EQ(valueOf(QLatin1String(c.key)), QLatin1String(c.value)) << c.key << " " << c.value;
    }
    // Once the operator sets the input, its value is stored.
    open(QStringLiteral("CSDelay"), QStringLiteral("99"));
    // The spin box limits 99 to its maximum of 50. One step down from there gives the 49 that is
    // stored.
    EXPECT_EQ(spin()->value(), 50);
    spin()->setFocus();
    QTest::keyClick(spin(), Qt::Key_Down);
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("CSDelay")), QStringLiteral("49"));
    open(QStringLiteral("MYLevel"), QStringLiteral("0"));
    // No choice has the number 0, so none is selected. Down then goes to the first entry, which
    // stands for the minimum, and "1" is stored.
    EXPECT_EQ(choices()->currentIndex(), -1);
    choices()->setFocus();
    QTest::keyClick(choices(), Qt::Key_Down);
    button("mbtnOk")->click();
    EXPECT_EQ(valueOf(QStringLiteral("MYLevel")), QStringLiteral("1"));
}

// Both walking buttons store the shown row before they move on, just as OK does, but the editor
// stays open. Each is disabled at its own end of the table.
TEST_F(EditorTest, WalkingStoresAndStopsAtBothEnds)
{
    TMyButton *prev = button("mbtnPrev");
    TMyButton *next = button("mbtnNext");
    ASSERT_TRUE(editor.openOnRow(0));
    EXPECT_EQ(editor.commandLine(), QStringLiteral("BKchr"));
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    // Next must store this 9 in BKchr before the editor turns to CSDelay; otherwise the change
    // would be lost or land in the wrong row.
    spin()->setValue(9);
    next->click();
    EXPECT_EQ(valueOf(QStringLiteral("BKchr")), QStringLiteral("9"));
    EXPECT_EQ(editor.selectedRow(), 1);
    EXPECT_EQ(editor.commandLine(), QStringLiteral("CSDelay"));
    EXPECT_TRUE(prev->isEnabled());
    spin()->setValue(7);
    prev->click();
    EXPECT_EQ(valueOf(QStringLiteral("CSDelay")), QStringLiteral("7"));
    EXPECT_EQ(editor.selectedRow(), 0);

    // From row 0, rowCount() - 1 steps lead exactly to the last row. The walk passes rows of
    // different kinds, including the read-only one and the one without a description.
    for (int i = 0; i < table.rowCount() - 1; ++i)
        next->click();
    EXPECT_EQ(editor.selectedRow(), table.rowCount() - 1);
    EXPECT_EQ(editor.commandLine(), QStringLiteral("PACket > APRS SYmbol"));
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    // Walking stored every row as it was.
    EXPECT_EQ(valueOf(QStringLiteral("BT MAC")), QStringLiteral("00:1A:7D:DA:71:13"));
    EXPECT_EQ(valueOf(QStringLiteral("MYLevel")), QStringLiteral("4"));
    EXPECT_EQ(valueOf(QStringLiteral("NOSUCH")), QStringLiteral("x"));

    // "X" closes without storing; what "<<" stored stays.
    prev->click();
    // "<<" went from the last row to BT PASSKEY. The new text has a valid length, so it is the
    // close button, not the length check, that keeps it out of the table.
    text()->setText(QStringLiteral("1234"));
    button("mbtnClose")->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(valueOf(QStringLiteral("BT PASSKEY")), QStringLiteral("48151623"));
    EXPECT_EQ(valueOf(QStringLiteral("PACket APRS SYmbol")), QStringLiteral("13"));

    // With a single row the first row is also the last, so neither direction is open.
    table.setRows({test::EditorTest::row(">", "BKchr", "25")});
    ASSERT_TRUE(editor.openOnRow(0));
    EXPECT_FALSE(prev->isEnabled());
    EXPECT_FALSE(next->isEnabled());
}

// The editor remembers which parameter it showed, apart from the table's selection. It can
// therefore be opened with row -1 after a reload, but then it has no row to store into.
TEST_F(EditorTest, WithoutASelectedRowItOpensOnWhatItShowedLast)
{
    open(QStringLiteral("CSDelay"));
    button("mbtnClose")->click();
    const QList<ParameterRow> rows = table.rows();
    // Setting even the same rows again resets the selection, which is what brings selectedRow() to
    // -1.
    table.setRows(rows);   // the selection goes with a reload
    ASSERT_EQ(editor.selectedRow(), -1);
    ASSERT_TRUE(editor.openOnRow(-1));
    EXPECT_EQ(editor.commandLine(), QStringLiteral("CSDelay"));
    spin()->setValue(44);
    button("mbtnOk")->click();
    // 44 was entered and confirmed, yet the row keeps its 5 because no row was selected when OK
    // was pressed.
    EXPECT_EQ(valueOf(QStringLiteral("CSDelay")), QStringLiteral("5"));
}

// While the busy lock is set, opening fails and returns false. Setting the lock with the editor
// open closes it and drops the pending input, so a running batch does not find the table changed
// by it.
TEST_F(EditorTest, ABatchKeepsItClosedAndClosesIt)
{
    busy.setLocked(true);
    EXPECT_FALSE(editor.openOnRow(rowOf(QStringLiteral("CSDelay"))));
    EXPECT_FALSE(editor.isVisible());
    busy.setLocked(false);

    open(QStringLiteral("CSDelay"), QStringLiteral("5"));
    spin()->setValue(30);
    busy.setLocked(true);
    EXPECT_FALSE(editor.isVisible());
    // The 30 in the spin box was not confirmed, so closing by the lock must leave the 5.
    EXPECT_EQ(valueOf(QStringLiteral("CSDelay")), QStringLiteral("5"));
    busy.setLocked(false);

    // A reload under an open editor closes it as well.
    open(QStringLiteral("CSDelay"));
    // With the rows gone the editor has nothing left to store into, so it must not stay open.
    table.clearRows();
    EXPECT_FALSE(editor.isVisible());
}

// The other tests find the widgets by these object names, so a renamed widget shows up here by
// name rather than as a null pointer elsewhere.
TEST_F(EditorTest, WidgetsCarryTheirNamesAndCaptions)
{
    const std::pair<const char *, const char *> buttons[] = {{"mbtnClose", "X"}, {"mbtnPrev", "<<"}, {"mbtnNext", ">>"},
                                                             {"mbtnOk", "OK"},   {"mbtnOff", "OFF"}, {"mbtnOn", "ON"},
                                                             {"mbtnSym", "primary table"},
                                                             {"mbtnSymA", "alternate table"}};
    for (const auto &[name, caption] : buttons) {
        ASSERT_NE(button(name), nullptr) << name;
        EXPECT_EQ(button(name)->caption(), QLatin1String(caption)) << name;
    }
    for (const char *name : {"htmLblPrgName", "lblCmdName", "lblCmdTyp", "memPara", "pctrlexPara", "tabStr", "tabInt",
                             "tabBol", "tabRad", "tabSym", "edtPara", "asedtPara", "cbxPara", "nedtSymNr", "edtSymCode",
                             "edtSymTab", "tbarSymCode", "lblSym", "lblSymDes", "lblSymADes", "imgSym", "imgSymA"})
        EXPECT_NE(editor.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    // These inputs have no caption of their own, so each needs an accessible name that a screen
    // reader can announce.
    for (const char *name : {"edtPara", "asedtPara", "cbxPara", "nedtSymNr", "edtSymCode", "edtSymTab"})
        EXPECT_FALSE(editor.findChild<QWidget *>(QLatin1String(name))->accessibleName().isEmpty()) << name;
}

// The owner-drawn controls report their captions to assistive technology;
// the editor can then be driven through it alone.
TEST_F(EditorTest, ButtonsCanBeFoundAndPressedThroughAccessibility)
{
    QAccessibleInterface *ok = QAccessible::queryAccessibleInterface(button("mbtnOk"));
    ASSERT_NE(ok, nullptr);
    ASSERT_EQ(ok->role(), QAccessible::Button);
    // The loop goes over the buttons the editor really has, so one that is added later is covered
    // without a change here.
    for (TMyButton *b : editor.findChildren<TMyButton *>()) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(b);
        EXPECT_EQ(face->text(QAccessible::Name), b->caption()) << b->objectName().toStdString();
        EXPECT_EQ(face->role(), QAccessible::Button) << b->objectName().toStdString();
    }
    open(QStringLiteral("ADECoder All"), QStringLiteral("0"));
    QAccessibleInterface *on = QAccessible::queryAccessibleInterface(button("mbtnOn"));
    ASSERT_NE(on->actionInterface(), nullptr);
    // Like a QPushButton, a button pressed through accessibility clicks once the call has returned.
    on->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The event loop has to run here to deliver the postponed click on ON. Without it OK could
    // store the old "0".
    QCoreApplication::processEvents();
    ok->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(valueOf(QStringLiteral("ADECoder All")), QStringLiteral("1"));
    EXPECT_FALSE(editor.isVisible());
}

} // namespace
} // namespace z7

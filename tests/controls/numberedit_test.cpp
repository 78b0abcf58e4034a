#include "controls/numberedit.h"
#include "support/scripteddialogs.h"

#include <QTest>

#include <gtest/gtest.h>

namespace z7 {
namespace {

class TNumberEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.setDialogs(&dialogs);
        edit.setIntMin(1);
        edit.setIntMax(65535);
        edit.setIntDef(3000);
        edit.clear();
    }
    test::ScriptedDialogs dialogs;
    TNumberEdit edit;
};

TEST_F(TNumberEditTest, OnlyDigitsCanBeTyped)
{
    QTest::keyClicks(&edit, QStringLiteral("3a-0.0"));
    EXPECT_EQ(edit.text(), QStringLiteral("300"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("30"));
}

TEST_F(TNumberEditTest, NeverLongerThanTheLargestValue)
{
    QTest::keyClicks(&edit, QStringLiteral("700001"));
    EXPECT_EQ(edit.text(), QStringLiteral("70000"));
}

TEST_F(TNumberEditTest, OutOfRangeOnLeavingShowsTheMessageAndTakesTheNearerLimit)
{
    edit.setText(QStringLiteral("0"));
    EXPECT_FALSE(edit.checkRange());
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Wert muß zwischen 1 und 65535 liegen!")});
    EXPECT_EQ(edit.text(), QStringLiteral("1"));

    edit.setText(QStringLiteral("70000"));
    EXPECT_FALSE(edit.checkRange());
    EXPECT_EQ(edit.text(), QStringLiteral("65535"));
}

TEST_F(TNumberEditTest, EmptyFieldTakesTheLowestValueWithoutMessage)
{
    EXPECT_TRUE(edit.checkRange());
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    edit.clear();
    EXPECT_EQ(edit.value(), 1);
}

TEST_F(TNumberEditTest, WithoutMaximumAnyValuePassesButWritesAreCapped)
{
    TNumberEdit open;
    open.setDialogs(&dialogs);
    open.setText(QStringLiteral("99"));
    EXPECT_TRUE(open.checkRange());
    open.setValue(5);
    EXPECT_EQ(open.text(), QStringLiteral("0"));
}

TEST_F(TNumberEditTest, HintDescribesTheRange)
{
    TNumberEdit symbol;
    symbol.setIntMin(1);
    symbol.setIntMax(94);
    symbol.setIntDef(13);
    symbol.setAutoHintText(QStringLiteral("Symbol Nummer"));
    symbol.setAutoHint(true);
    EXPECT_EQ(symbol.toolTip(), QStringLiteral("Symbol Nummer\n\rBereich: 1...94 - Voreinstellung: 13"));
    EXPECT_EQ(symbol.maxLength(), 2);
}

} // namespace
} // namespace z7

#include "controls/mybutton.h"
#include "params/parameterspage.h"
#include "params/setfilestore.h"
#include "support/exchangefixture.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace z7 {
namespace {

class ParametersPageTest : public ::testing::Test, protected test::ExchangeFixture
{
protected:
    void SetUp() override
    {
        table.setRows({{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")},
                       {QStringLiteral("ADECoder"), QStringLiteral("All"), QStringLiteral("opt"), QStringLiteral("1")}});
        page.resize(690, 400);
        page.show();
    }
    TMyButton *button(const char *name) { return page.findChild<TMyButton *>(QLatin1String(name)); }

    SetFileStore files{table, sim.link, sim.dialogs, sim.log, QStringLiteral("/tmp/"), 1};
    ParametersPage page{table, exchange, files, busy};
};

TEST_F(ParametersPageTest, TableHasItsFourColumnsAndIsReadOnly)
{
    QTableView &view = page.tableView();
    const QHeaderView *header = view.horizontalHeader();
    EXPECT_EQ(table.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Submenu"));
    EXPECT_EQ(table.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Value"));
    EXPECT_EQ(header->sectionSize(0), 120);
    EXPECT_EQ(header->sectionSize(1), 160);
    EXPECT_EQ(header->sectionSize(2), 1);
    EXPECT_GE(header->sectionSize(3), 100);
    EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(table.flags(table.index(0, 3)) & Qt::ItemIsEditable);
}

TEST_F(ParametersPageTest, BusyLockDisablesTheFourButtons)
{
    busy.setLocked(true);
    for (const char *name : {"mbtnReadPara", "mbtnWritePara", "mbtnLoadPara", "mbtnSavePara"})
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
    const QRect cell = view.visualRect(table.index(1, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_GE(edit.count(), 1);
    EXPECT_EQ(edit.last().at(0).toInt(), 1);
}

} // namespace
} // namespace z7

/*
 * Checks the built-in command descriptions, the table of parameter rows and the search over those
 * rows. The description tests parse the raw lines themselves and hold them against what
 * DescriptionIndex makes of them, so text and parser must agree. The row tests feed ParameterTable
 * by setRows, addRow, loadRows and setValue, then look at the order and at the marks for values
 * not yet written. The search tests run one text at a time over a small fixed set of rows.
 */
#include "params/description.h"
#include "params/parametersearch.h"
#include "params/parametertable.h"

#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// The command is what stands before the first ";", without the blanks that pad it to its column.
QByteArray commandOf(const QByteArray &line)
{
    return line.left(line.indexOf(';')).trimmed();
}

class DescriptionTableTest : public ::testing::Test
{
protected:
    // The order of these members matters: lines and index are both built from table, and members
    // are initialised in the order they are declared.
    QList<QByteArray> table = builtInDescriptionTable();
    QList<QByteArray> lines = descriptionLines(table);
    DescriptionIndex index{table};
};

TEST_F(DescriptionTableTest, HoldsThe99CommandsWithTheirKindsAndMasks)
{
    ASSERT_EQ(lines.size(), 99);
    QMap<TParaType, int> kinds;
    QMap<QByteArray, int> masks;
    for (const QByteArray &line : lines) {
        ++kinds[index.getParameterData(commandOf(line)).ptype];
        // Counts the two hex digits right after "cfm:", taken as text, so "ff" and "40" are the
        // map's keys.
        ++masks[line.mid(line.indexOf("cfm:") + 4, 2)];
    }
    // The five kinds add up to 99 (39 + 23 + 20 + 13 + 4), so no line is left with another kind. A
    // command added to the table changes the total, one kind and one mask here.
    EXPECT_EQ(kinds[ptInt], 39);
    EXPECT_EQ(kinds[ptBol], 23);
    EXPECT_EQ(kinds[ptRad], 20);
    EXPECT_EQ(kinds[ptStr], 13);
    EXPECT_EQ(kinds[ptInf], 4);
    EXPECT_EQ(masks["ff"], 81);
    EXPECT_EQ(masks["40"], 18);
    EXPECT_EQ(commandOf(lines.front()), QByteArray("ADECoder All"));
    EXPECT_EQ(commandOf(lines.back()), QByteArray("TXDelay"));
    EXPECT_EQ(commandsForModem(table, 8).size(), 99);
    // The 18 commands masked 40 drop out for 9 and 10, which leaves the 81 masked ff; 8 takes both
    // groups.
    EXPECT_EQ(commandsForModem(table, 9).size(), 81);
    EXPECT_EQ(commandsForModem(table, 10).size(), 81);
}

TEST_F(DescriptionTableTest, EveryLineFollowsTheGrammar)
{
    // The fields may be left out, except cfm, but not reordered. A unit with blanks needs quotes,
    // as 'X * 6 dB'; a bare one such as s ends at the next blank.
    static const QRegularExpression fields(
        QStringLiteral("^cfm:[0-9a-f]{2}( typ:[-bris])( min:-?\\d+)?( max:-?\\d+)?( def:-?\\d+)?"
                       "( uni:('[^']+'|\\S+))?( inf:.+)?$"));
    for (const QByteArray &raw : table) {
        // Blank lines, comment lines and the end marker carry no command and are not held to the
        // grammar.
        if (raw.isEmpty() || raw.startsWith(';') || raw.contains("-EOF-"))
            continue;
        // The command is padded to 24 characters, so ";" stands at index 24 and the fields start
        // at 25, where the later mid(25) cuts.
        EXPECT_EQ(raw.indexOf(';'), 24) << raw.constData();
        EXPECT_NE(raw.at(23), ';') << raw.constData();
        EXPECT_FALSE(raw.endsWith(' ') || raw.contains('\t')) << raw.constData();
        const QString rest = QString::fromLatin1(raw.mid(25));
        EXPECT_TRUE(fields.match(rest).hasMatch()) << raw.constData();
        // A tag inside the help text would mean a field written after inf:, where it is read as
        // help and not as a field.
        const QString help = rest.mid(rest.indexOf(QStringLiteral("inf:")) + 4);
        for (const char *tag : {"cfm:", "typ:", "min:", "max:", "def:", "uni:", "inf:"})
            EXPECT_FALSE(help.contains(QLatin1String(tag))) << raw.constData();
    }
    EXPECT_TRUE(table.contains("-EOF-                   ; end of the table"));
}

TEST_F(DescriptionTableTest, ChoicesListOneLinePerValueAndDefaultsLieInRange)
{
    for (const QByteArray &line : lines) {
        const TParaData data = index.getParameterData(commandOf(line));
        if (data.ptype == ptRad) {
            // The help may hold its line breaks as "<cr>" or as real ones; both are brought to
            // "\n" before the split. The replacement works on a copy, since data is const.
            const QList<QByteArray> choices = QByteArray(data.astrInfo).replace("<cr>", "\n").split('\n');
            // The first line is the heading and does not count. MYLevel has five lines, so 5 - 1 =
            // 4 choices, which fits its range 1 to 4 (4 - 1 + 1).
            EXPECT_EQ(choices.size() - 1, data.intMax - data.intMin + 1) << line.constData();
        }
        if (data.ptype == ptRad || data.ptype == ptInt) {
            EXPECT_LE(data.intMin, data.intDef) << line.constData();
            EXPECT_LE(data.intDef, data.intMax) << line.constData();
        }
        if (data.ptype != ptNil) {
            EXPECT_FALSE(data.astrInfo.isEmpty()) << line.constData();
        }
    }
}

TEST_F(DescriptionTableTest, TellingLinesStandAsWritten)
{
    // The expected text is everything after the ";", compared byte for byte, so a change of
    // wording or spacing in one of these descriptions has to be made here as well.
    const QMap<QByteArray, QByteArray> telling = {
        {"ADECoder All", "cfm:ff typ:b def:1 inf:Main Auto-Decoder Switch."},
        {"ADECoder Delay", "cfm:40 typ:i min:10 max:300 def:30 uni:s inf:Automatic Small-Waterfall Display timeout."},
        {"AUdio COPYGain", "cfm:40 typ:i min:0 max:16 def:0 uni:'X * 6 dB' inf:Audio copy gain: AUX->MAIN."},
        {"AUdio AUXInput", "cfm:40 typ:r max:1 def:0 inf:Select the AUX-Input.<cr>0: IN-8 (AUX)<cr>1: MIC"},
        {"MYLevel", "cfm:ff typ:r min:1 max:4 def:4 inf:Determines the maximum link level of the modem.<cr>1: Every PT "
                    "link runs at Level-I<cr>2:Level-II If able to use<cr>3: Level-III If able to use<cr>4: Level-IV If "
                    "able to use"},
        {"PACket APRS", "cfm:ff typ:r min:0 max:2 def:0 inf:Configuration of APRS functions.<cr>0: Beacon OFF<cr>1: "
                        "Beacon GPS<cr>2: Beacon FIX-Pos"},
        {"PACket CHeck", "cfm:ff typ:i min:0 max:3000000 def:3000 uni:'msec' inf:Sets idle packet link time-out."},
        {"BT MAC", "cfm:ff typ:- inf:Bluetooth MAC address."},
        {"BT PASSKEY", "cfm:ff typ:s min:4 max:8 inf:Change the Bluetooth passkey. The passkey may consist of 4 to 8 "
                       "digits (0..9)."},
        {"OFFMessage", "cfm:40 typ:s min:1 max:20 inf:Set the message displayed on OLED during shut down."},
        {"PACket APRS SYmbol", "cfm:ff typ:s min:1 max:5 inf:Defines APRS symbol / alternate symbol."},
        {"PACket Baud", "cfm:ff typ:s min:1 max:8 inf:Set actual rx/tx baudrate.1200 = 1200 baud AFSK, 9600 = 9600 baud "
                        "FSK, r300 = 300 baud ROBUST, r600 = 600 baud ROBUST"},
    };
    for (const QByteArray &line : lines) {
        const QByteArray command = commandOf(line);
        if (telling.contains(command)) {
            EXPECT_EQ(line.mid(25), telling[command]) << command.constData();
        }
    }
}

TEST(ParameterTableRows, TakingItsOwnRowsKeepsThemSorted)
{
    ParameterTable table;
    table.setRows({{QStringLiteral("PACket"), QStringLiteral("Baud"), QStringLiteral("opt"), QStringLiteral("1200")},
                   {QStringLiteral(">"), QStringLiteral("ANotch"), QStringLiteral("opt"), QStringLiteral("1")}});
    // The argument comes from the table itself, so taking it must not lose the rows on the way.
    // ">" still sorts ahead of PACket, which puts ANotch first.
    table.setRows(table.rows());
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.row(0).command, QStringLiteral("ANotch"));
    EXPECT_EQ(table.row(1).value, QStringLiteral("1200"));
}

// Taking a whole set of rows places them as adding them one by one does:
// sorted by Submenu whatever its case, rows of one Submenu in their order.
TEST(ParameterTableRows, SetRowsOrdersAsAddingOneByOne)
{
    QList<ParameterRow> rows;
    // A fixed seed gives the same rows on every run, and quint32 arithmetic wraps round without
    // undefined behaviour.
    quint32 seed = 99;
    for (int i = 0; i < 500; ++i) {
        seed = seed * 1664525U + 1013904223U;
        // Four letters in two cases give 8 spellings that fold into 4 groups, so 500 rows hold
        // many ties. The command is the running number i, which shows the order inside a group.
        const char16_t letter = static_cast<char16_t>((seed >> 24) % 4);
        const QChar submenu((seed >> 16) % 2 ? u'a' + letter : u'A' + letter);
        rows.append({QString(submenu), QString::number(i), QStringLiteral("opt"), QString()});
    }
    ParameterTable oneByOne;
    for (const ParameterRow &row : rows)
        oneByOne.addRow(row);
    ParameterTable whole;
    whole.setRows(rows);
    // Equal lists need a stable sort in setRows: one that shuffled ties would mix the numbers
    // within a Submenu.
    EXPECT_EQ(whole.rows(), oneByOne.rows());
}

ParameterRow row(const char *submenu, const char *command, const char *value)
{
    return {QLatin1String(submenu), QLatin1String(command), QStringLiteral("opt"), QLatin1String(value)};
}

// Collects the marked rows in ascending order and checks on the way that ChangedRole, which a view
// reads, agrees with isChanged for them.
QList<int> changedRows(const ParameterTable &table)
{
    QList<int> rows;
    for (int i = 0; i < table.rowCount(); ++i) {
        if (table.isChanged(i)) {
            rows.append(i);
            EXPECT_TRUE(table.data(table.index(i, 0), ParameterTable::ChangedRole).toBool());
        }
    }
    return rows;
}

// Marks: a value stored, a row a file brings; a read brings none, a write
// takes them off the rows the modem took.
TEST(ParameterTableMarks, FollowEditsLoadsAndWrites)
{
    ParameterTable table;
    // The spy is connected before the first rows arrive, so the list at the end covers each signal
    // from the start.
    QSignalSpy counts(&table, &ParameterTable::changedCountChanged);
    table.setRows({row(">", "BKchr", "25"), row("ADECoder", "All", "1"), row("PACket", "Baud", "1200")});
    EXPECT_EQ(table.changedCount(), 0);
    table.setValue(1, QStringLiteral("1"));   // the value it had
    EXPECT_EQ(table.changedCount(), 0);
    table.setValue(1, QStringLiteral("0"));
    EXPECT_EQ(changedRows(table), QList<int>{1});
    EXPECT_EQ(table.data(table.index(1, 3), Qt::ToolTipRole).toString(), QStringLiteral("changed, not written"));
    EXPECT_FALSE(table.data(table.index(0, 3), Qt::ToolTipRole).isValid());

    // A file: new rows and other values are marked, and so stays a row marked before.
    table.loadRows({row(">", "BKchr", "25"), row("ADECoder", "All", "0"), row("PACket", "Baud", "9600"),
                    row("PACket", "MYcall", "DL1ABC")});
    // Row 0 comes with the value it had. Row 1 also matches the table's "0", but that was an edit
    // not yet written, so its mark stays. Row 2 goes from 1200 to 9600 and row 3 is new.
    EXPECT_EQ(changedRows(table), (QList<int>{1, 2, 3}));
    // The predicate says which rows the modem took. Baud is refused and keeps its mark.
    table.markWritten([](const ParameterRow &r) { return r.command != QStringLiteral("Baud"); });
    EXPECT_EQ(changedRows(table), QList<int>{2});
    table.clearRows();
    EXPECT_EQ(table.changedCount(), 0);
    ASSERT_FALSE(counts.isEmpty());
    QList<int> told;
    for (const QList<QVariant> &signal : counts)
        told.append(signal.at(0).toInt());
    // A signal comes only when the count changes: the edit gives 1, the file 3, the write 1 and
    // the clearing 0. The first setRows and the edit to the same value leave it at 0 and stay
    // silent.
    EXPECT_EQ(told, (QList<int>{1, 3, 1, 0}));
}

TEST(ParameterTableMarks, StaySortedWithTheirRows)
{
    ParameterTable table;
    // Into an empty table both rows come as new and marked. They are given in the wrong order, so
    // the sort swaps them, and the mark left on Baud must be found at row 1.
    table.loadRows({row("PACket", "Baud", "1200"), row(">", "BKchr", "25")});
    table.markWritten([](const ParameterRow &r) { return r.command == QStringLiteral("BKchr"); });
    EXPECT_EQ(table.row(0).command, QStringLiteral("BKchr"));
    EXPECT_EQ(changedRows(table), QList<int>{1});
}

TEST(ParameterTableMarks, RowsAWriteNeverSendsAreNeverMarked)
{
    ParameterTable table;
    // Set before the rows come in, since loading is what marks them.
    table.setMarkable([](const ParameterRow &r) { return r.command != QStringLiteral("DAte"); });
    table.loadRows({row(">", "DAte", "16.12.2026"), row(">", "BKchr", "25")});
    EXPECT_EQ(changedRows(table), QList<int>{1});
    // DAte is row 0 because rows of one Submenu keep the order they came in. Its value may change,
    // but it still gets no mark.
    table.setValue(0, QStringLiteral("17.12.2026"));
    EXPECT_EQ(changedRows(table), QList<int>{1});
}

struct SearchCase
{
    const char *text;
    QStringList found;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SearchCase. It makes a failing case print its search text.
void PrintTo(const SearchCase &c, std::ostream *out)
{
    *out << '"' << c.text << '"';
}

class ParameterSearchTest : public ::testing::TestWithParam<SearchCase>
{
protected:
    ParameterDescriptions descriptions;
    // The rows stand in table order, and the found lists below must name their hits in the same
    // order.
    QList<ParameterRow> rows{row(">", "BKchr", "25"), row("ADECoder", "All", "1"), row("ADECoder", "Navtex", "0"),
                             row("AUdio", "CHannel", "2"), row("PACket", "MYcall", "DL1ABC")};
};

// By command, by value and by the help text (choices included), every word
// in any case.
TEST_P(ParameterSearchTest, FindsRowsByCommandValueAndHelpText)
{
    ParameterSearch search(descriptions.index);
    search.setText(QString::fromLatin1(GetParam().text));
    QStringList found;
    for (const ParameterRow &r : rows) {
        if (search.matches(r))
            found.append(rowKey(r.submenu, r.command));
    }
    EXPECT_EQ(found, GetParam().found);
}

// "dl1abc" can only hit the value DL1ABC, whatever its case, while "ctrl-y" is in neither command
// nor value of BKchr and must come from its help. An empty text filters nothing out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterSearchTest,
    ::testing::Values(SearchCase{"", {"BKchr", "ADECoder All", "ADECoder Navtex", "AUdio CHannel", "PACket MYcall"}},
                      SearchCase{"adec", {"ADECoder All", "ADECoder Navtex"}},
                      SearchCase{"ADECoder nav", {"ADECoder Navtex"}},
                      SearchCase{"dl1abc", {"PACket MYcall"}},
                      SearchCase{"ctrl-y", {"BKchr"}},
                      SearchCase{"MAIN and AUX", {"AUdio CHannel"}},
                      SearchCase{"navtex transmissions", {"ADECoder Navtex"}},
                      SearchCase{"nothing like this", {}}));

} // namespace
} // namespace z7

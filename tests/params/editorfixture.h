/*
 * Gives editor tests a ready parameter editor on a fixed table, with scripted dialogs in place of
 * real ones. A test opens the editor on a row by its key, works the controls found by object name,
 * and reads the outcome from the same table through valueOf. Rows are addressed by key and looked
 * up on each call, so tests do not depend on row numbers.
 */
#pragma once

#include "controls/mybutton.h"
#include "core/busylock.h"
#include "params/description.h"
#include "params/paraedit.h"
#include "params/parametertable.h"
#include "support/scripteddialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace z7::test {

// The parameter editor on a small table of real commands.
class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        // NOSUCH stands for a command without a description, while the others cover commands of
        // one word and of several.
        table.setRows({row(">", "BKchr", "25"), row(">", "CSDelay", "5"), row(">", "MYLevel", "4"), row(">", "MYcall", "N0CALL"),
                       row(">", "NOSUCH", "x"), row("ADECoder", "All", "1"), row("ADECoder", "Delay", "30"),
                       row("AUdio", "AUXInput", "0"), row("BT", "MAC", "00:1A:7D:DA:71:13"), row("BT", "PASSKEY", "48151623"),
                       row("PACket", "APRS SYmbol", "13")});
        editor.setDialogs(&dialogs);
    }

    static ParameterRow row(const char *submenu, const char *command, const char *value)
    {
        return {QLatin1String(submenu), QLatin1String(command), QStringLiteral("opt"), QLatin1String(value)};
    }
    // Gives -1 for a key that is not in the table. valueOf and setValue pass the number on
    // unchecked, so their key must name one of the rows above.
    int rowOf(const QString &key) const
    {
        for (int i = 0; i < table.rowCount(); ++i) {
            if (rowKey(table.row(i).submenu, table.row(i).command) == key)
                return i;
        }
        return -1;
    }
    QString valueOf(const QString &key) const { return table.row(rowOf(key)).value; }
    void setValue(const QString &key, const QString &value) { table.setValue(rowOf(key), value); }

    // Opens the editor on a command's row, after setting its value.
    void open(const QString &key, const QString &value)
    {
        setValue(key, value);
        open(key);
    }
    // The ASSERT macros need a void function and leave only this helper when they fail; the
    // calling test runs on.
    void open(const QString &key)
    {
        ASSERT_GE(rowOf(key), 0) << key.toStdString();
        ASSERT_TRUE(editor.openOnRow(rowOf(key)));
    }

    // The name must equal the widget's objectName and the type must fit, otherwise findChild gives
    // nullptr.
    template <typename T> T *child(const char *name) { return editor.findChild<T *>(QLatin1String(name)); }
    TMyButton *button(const char *name) { return child<TMyButton>(name); }
    QLineEdit *text() { return child<QLineEdit>("edtPara"); }
    QSpinBox *spin() { return child<QSpinBox>("asedtPara"); }
    QComboBox *choices() { return child<QComboBox>("cbxPara"); }

    ParameterDescriptions descriptions;
    BusyLock busy;
    ParameterTable table;
    ScriptedDialogs dialogs;
    // Declared last because it is built from the table, the index and the lock above. Members are
    // destroyed in reverse order, so it also goes before the dialogs it was given.
    TfrmParaEdit editor{table, descriptions.index, busy};
};

} // namespace z7::test

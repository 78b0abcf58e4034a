/*
 * Helpers shared by the terminal tests: one side turns a view's document into a list of styled
 * runs that can be compared, the other feeds characters to a widget as key presses. Delivery is
 * synchronous, so the widget has handled a key when the call returns.
 */
#pragma once

#include "terminal/terminalview.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QWidget>
#include <QCoreApplication>

#include <vector>

namespace z7::test {

// One styled run of text on a line of the terminal view.
struct Item
{
    int line;
    QString text;
    int style;
    bool operator==(const Item &other) const = default;
};

inline void PrintTo(const Item &item, std::ostream *out)
{
    *out << item.line << ":'" << item.text.toStdString() << "'/" << item.style;
}

inline std::vector<Item> items(const TerminalView &view)
{
    std::vector<Item> result;
    // An empty line has no fragments and gives no item; it shows only as a gap in the line
    // numbers.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            result.push_back({block.blockNumber(), fragment.text(), TerminalView::styleOf(fragment.charFormat())});
        }
    }
    return result;
}

// Types one character into a widget as the keyboard would.
inline void typeChar(QWidget *widget, QChar c, int key = 0)
{
    // Letters and digits take their upper-case code as key code, so 'a' gives Qt::Key_A; other
    // characters give 0 unless the caller names a key.
    QKeyEvent press(QEvent::KeyPress, key != 0 ? key : (c.isLetterOrNumber() ? c.toUpper().unicode() : 0),
                    Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(widget, &press);
}

inline void typeText(QWidget *widget, const QString &text)
{
    for (QChar c : text)
        typeChar(widget, c, c == u'\r' ? Qt::Key_Return : (c == u'\b' ? Qt::Key_Backspace : 0));
}

} // namespace z7::test

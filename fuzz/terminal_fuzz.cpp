// The terminal's output view (offscreen): text in any styles and pieces,
// long runs without a line end, the user scrolling away and selecting. The
// view never holds more lines than its limits nor a longer line.
#include "fuzzing.h"

#include "terminal/terminalview.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>

namespace {

using namespace z7;

// What one input may append in all, so a run stays short.
constexpr qsizetype appendBudget = 96 * 1024;

void checkBounds(const TerminalView &view)
{
    const QTextDocument *doc = view.document();
    Z7_CHECK(doc->blockCount() <= TerminalView::maxLinesHeld + 1);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        Z7_CHECK(block.length() - 1 <= TerminalView::maxLineLength);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    z7::fuzz::startApplication<QApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    z7::fuzz::Input input(data, size);
    TerminalView view;
    view.resize(400, 200);
    view.show();
    QScrollBar &bar = *view.verticalScrollBar();
    qsizetype budget = appendBudget;
    while (!input.atEnd()) {
        const quint8 op = input.byte();
        const auto style = static_cast<TerminalView::Style>(op % 5);
        switch (op >> 5) {
        case 0:
        case 1:
        case 2: {   // text as it came
            const QString text = QString::fromLatin1(input.bytes(input.byte()));
            budget -= text.size();
            if (budget < 0)
                return 0;
            view.appendTerminalText(text, style);
            if (view.isAtEnd() && !view.textCursor().hasSelection())
                Z7_CHECK(view.document()->blockCount() <= TerminalView::maxLines + 1);
            break;
        }
        case 3: {   // a long run of one character, a line end or none
            const QChar c = QChar::fromLatin1(static_cast<char>(input.byte()));
            const qsizetype count = qsizetype(input.byte()) * 64;
            budget -= count;
            if (budget < 0)
                return 0;
            view.appendTerminalText(QString(count, c), style);
            break;
        }
        case 4:   // the user scrolls
            bar.setValue(bar.maximum() * input.byte() / 255);
            break;
        case 5: {   // and selects
            QTextCursor cursor(view.document());
            const int characters = view.document()->characterCount();
            cursor.setPosition(characters * input.byte() / 256);
            cursor.setPosition(characters * input.byte() / 256, QTextCursor::KeepAnchor);
            view.setTextCursor(cursor);
            break;
        }
        case 6:   // and goes back to the end
            view.moveCursor(QTextCursor::End);
            bar.setValue(bar.maximum());
            break;
        default:   // time passes
            QCoreApplication::processEvents();
            break;
        }
        Z7_CHECK(view.document()->blockCount() <= TerminalView::maxLinesHeld + 1);
    }
    checkBounds(view);
    return 0;
}

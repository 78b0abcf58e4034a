#include "terminal/terminalview.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace z7 {

namespace {
constexpr int styleProperty = QTextFormat::UserProperty + 1;
}

QTextCharFormat TerminalView::styleFormat(Style style)
{
    struct Look
    {
        int points;
        bool bold;
        QRgb colour;
    };
    static const Look looks[] = {
        {8, false, 0x0000FF},    // normal text
        {10, true, 0xFF00FF},    // debug text
        {8, false, 0xFF0000},    // link status
        {8, false, 0x800000},    // tx text
        {8, false, 0x008000},    // rx text
    };
    const Look &look = looks[style];
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QStringLiteral("Monospace")});
    format.setFontFixedPitch(true);
    format.setFontPointSize(look.points);
    format.setFontWeight(look.bold ? QFont::Bold : QFont::Normal);
    format.setForeground(QColor(look.colour));
    format.setProperty(styleProperty, static_cast<int>(style));
    return format;
}

int TerminalView::styleOf(const QTextCharFormat &format)
{
    return format.hasProperty(styleProperty) ? format.intProperty(styleProperty) : -1;
}

TerminalView::TerminalView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("rvTerm"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    for (int style = NormalText; style <= RxText; ++style)
        m_formats[style] = styleFormat(static_cast<Style>(style));
}

bool TerminalView::isAtEnd() const
{
    return verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

void TerminalView::appendTerminalText(const QString &text, Style style)
{
    QTextDocument *doc = document();
    if (doc->isEmpty() && doc->blockCount() == 1) {
        QTextCursor first(doc);
        first.setBlockCharFormat(m_formats[NormalText]);
        first.setCharFormat(m_formats[NormalText]);
    }
    // Nothing is painted before the event loop runs again, so the whole
    // append is shown at once; only the parts that changed are repainted.
    const bool hadSelection = textCursor().hasSelection();
    const int selectionStart = textCursor().selectionStart();
    const bool follow = isAtEnd() && !hadSelection;
    const int firstShownLine = verticalScrollBar()->value();
    Trimmed trimmed;

    // The chunk goes in with one insertion; a line break becomes a new
    // paragraph there, and so does a line grown to maxLineLength. A
    // backspace never reaches back into an earlier line. A chunk of more
    // lines than the view holds goes in by parts.
    QString pending;
    pending.reserve(text.size());
    int column = doc->lastBlock().length() - 1;
    int pendingLines = 0;
    const auto newLine = [&] {
        pending += u'\n';
        column = 0;
        ++pendingLines;
    };
    for (QChar c : text) {
        switch (c.unicode()) {
        case 10: // line feeds and bells leave no trace
        case 7:
            break;
        case 8:
            if (!pending.isEmpty()) {
                if (pending.back() != u'\n') {
                    pending.chop(1);
                    --column;
                }
            } else {
                QTextCursor end(doc);
                end.movePosition(QTextCursor::End);
                if (!end.atBlockStart())
                    end.deletePreviousChar();
                column = end.block().length() - 1;
            }
            break;
        case 13:
            newLine();
            break;
        default:
            if (column >= maxLineLength)
                newLine();
            pending += c;
            ++column;
        }
        if (pendingLines >= maxLinesHeld) {
            flush(pending, style);
            pendingLines = 0;
            trimmed += trimOldLines(maxLinesHeld);
        }
    }
    flush(pending, style);

    if (follow && verticalScrollBar()->maximum() != 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        QTextCursor end(doc);
        end.movePosition(QTextCursor::End);
        setTextCursor(end);
    }
    const bool atEnd = isAtEnd();
    trimmed += trimOldLines(atEnd ? maxLines : maxLinesHeld);
    if (hadSelection && trimmed.characters > selectionStart) {
        // The selection began in text that was trimmed away.
        QTextCursor none = textCursor();
        none.clearSelection();
        setTextCursor(none);
    }
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    else if (!atEnd && trimmed.lines > 0)
        verticalScrollBar()->setValue(std::max(0, firstShownLine - trimmed.lines));   // stay on the lines shown
}

void TerminalView::flush(QString &pending, Style style)
{
    if (pending.isEmpty())
        return;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(pending, m_formats[style]);   // joins the last item when it has the same style
    pending.clear();
}

TerminalView::Trimmed TerminalView::trimOldLines(int keep)
{
    QTextDocument *doc = document();
    const int last = doc->blockCount() - 1;
    if (last <= keep)
        return {};
    const QTextBlock first = doc->findBlockByNumber(last - (keep - 1));
    QTextCursor cut(doc);
    cut.setPosition(first.position(), QTextCursor::KeepAnchor);
    const Trimmed trimmed{first.blockNumber(), cut.selectionEnd()};
    cut.removeSelectedText();
    return trimmed;
}

} // namespace z7

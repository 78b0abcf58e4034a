/*
 * Turns typing in a text box into the pieces of text to be sent, passed on through signals, while
 * keeping the box in step with them. Keys and input method commits meet in takeKey(), pass one at
 * a time through handleKey() and handleText(), and reach handleChar(), which decides by mode what
 * to report and what to show. m_buffer says that typed text is still waiting to be sent, and
 * m_charMode that part of the current word has gone out already, so further characters go singly.
 * addInputOnly() uses the same path to show text without reporting it.
 */
#include "terminal/inputmemo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>

namespace z7 {

namespace {
constexpr char16_t cr = 13;
constexpr char16_t backspace = 8;
constexpr char16_t escape = 27;
} // namespace

TMyInputMemo::TMyInputMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("mimTerm"));
    setTabChangesFocus(false);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

bool TMyInputMemo::setAutoLineFeed(quint8 length)
{
    // With 0 every line would count as full, and checkAutoLineFeed() would break the line at each
    // character.
    if (length == 0)
        return false;
    m_autoLf = length;
    return true;
}

bool TMyInputMemo::setInputFifo(int lines)
{
    if (lines < 1)
        return false;   // the memo always holds one line: trimming would never end
    m_fifo = lines;
    return true;
}

void TMyInputMemo::setNewTextMode(TNewTextMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Both flags describe text typed under the old mode and mean nothing in the new one. Setting
    // the same mode again returns earlier and keeps them.
    m_buffer = false;
    m_charMode = false;
}

bool TMyInputMemo::isControlKey(QChar c)
{
    // Left out are 8 and 13, which edit the text, and 0, 17, 19 and 30, which go on through
    // handleChar() like printable characters.
    const char16_t code = c.unicode();
    return (code >= 1 && code <= 7) || (code >= 9 && code <= 12) || (code >= 14 && code <= 16) || code == 18
           || (code >= 20 && code <= 29) || code == 31;
}

bool TMyInputMemo::atEnd() const
{
    // characterCount() includes the closing block separator, so an empty document counts 1 and
    // position 0 is its end.
    return textCursor().position() == document()->characterCount() - 1;
}

int TMyInputMemo::caretColumn() const
{
    return textCursor().positionInBlock();
}

QString TMyInputMemo::caretLine() const
{
    return textCursor().block().text();
}

QString TMyInputMemo::lastInputWord() const
{
    const QString text = toPlainText();
    // With neither a blank nor a line break both searches give -1, and the whole text is the word.
    // Text ending in a blank gives an empty word.
    const qsizetype from = std::max(text.lastIndexOf(u' '), text.lastIndexOf(u'\n'));
    return text.mid(from + 1);
}

void TMyInputMemo::moveCaretToEnd()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void TMyInputMemo::insertAtCaret(QChar c)
{
    QTextCursor cursor = textCursor();
    if (c == cr)
        cursor.insertBlock();
    else if (c == backspace)
        cursor.deletePreviousChar();
    else
        cursor.insertText(QString(c));
    // textCursor() returns a copy, so the widget's caret moves only when the cursor is set back.
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TMyInputMemo::report(const QString &text)
{
    emit newTextInput(text);
}

void TMyInputMemo::keyPressEvent(QKeyEvent *event)
{
    takeKey(event);
}

// What an input method commits is taken as if its characters were typed;
// its pre-edit text (a dead key waiting for the next one) is only shown.
void TMyInputMemo::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The base class gets the event without the commit string. Otherwise it would insert the text
    // itself, and takeKey() would then enter it a second time.
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&preedit);
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, commit);
    takeKey(&typed);
    event->accept();
}

void TMyInputMemo::takeKey(QKeyEvent *event)
{
    // A slot called from a signal may let another key in before the current one is done. That key
    // waits in the queue, so characters keep their order. It is cloned because the event belongs
    // to the caller and may be gone by then.
    if (m_handlingKey) {
        m_queuedKeys.append(std::shared_ptr<QKeyEvent>(event->clone()));
        return;
    }
    m_handlingKey = true;
    handleKey(event);
    while (!m_queuedKeys.isEmpty())
        handleKey(m_queuedKeys.takeFirst().get());
    m_handlingKey = false;
}

void TMyInputMemo::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Down) {
        const QTextCursor cursor = textCursor();
        const QTextBlock block = cursor.block();
        const bool lastLine = !block.next().isValid();
        const bool belowLastLine = lastLine && block.blockNumber() > 0 && block.text().isEmpty();
        // Down on the last line opens a new one if the caret is past column 0, or if the line is
        // empty and not the first. A single empty line stays alone.
        if ((lastLine && cursor.positionInBlock() != 0) || belowLastLine) {
            QTextCursor end = cursor;
            end.movePosition(QTextCursor::End);
            end.insertBlock();
            setTextCursor(end);
        }
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    static const int editingKeys[] = {Qt::Key_Delete, Qt::Key_Insert, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up,
                                      Qt::Key_Home,   Qt::Key_End,    Qt::Key_PageUp, Qt::Key_PageDown};
    const QString text = event->text();
    // These keys are checked by code as well, because some, such as Delete, can carry text that
    // would otherwise be sent.
    if (text.isEmpty() || std::find(std::begin(editingKeys), std::end(editingKeys), key) != std::end(editingKeys)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    handleText(text);
}

// The modem takes one byte per character: each character goes as its
// Latin-1 byte, and one without such a byte is refused whole (also one
// made of two UTF-16 units).
void TMyInputMemo::handleText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= 0xFF) {
            handleChar(c);
            continue;
        }
        // A surrogate pair is reported as one refused character, and the index then skips its
        // second half.
        const qsizetype units = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        emit charRefused(text.mid(i, units));
        i += units - 1;
    }
}

void TMyInputMemo::handleChar(QChar c)
{
    m_wordHold = m_mode != ntmAllKeys && c != cr && c != escape && c != u' ';
    if (isControlKey(c)) {
        // Finishes the word before the control code. In ntmCrAndSpace, "ab" followed by code 3
        // first reports "ab " and then emits the key. Escape does not do this.
        if (m_wordHold)
            handleChar(u' ');
        emit ctrlKeyPress(c);
        return;
    }
    // Trimming comes before the new line is added, so the memo can hold m_fifo + 1 lines until the
    // next return.
    if (c == cr && atEnd())
        trimToFifo();
    if (m_inputOnly) {
        m_buffer = false;
        m_charMode = false;
        insertAtCaret(c);
        return;
    }
    // A blank typed on a line that is exactly full becomes the line break.
    if (caretLine().size() == m_autoLf && c == u' ')
        c = QChar(cr);
    if (c == backspace) {
        handleBackspace();
        return;
    }
    if (!atEnd()) {
        // Typing on an earlier line sends that line again; the text stays.
        const QTextBlock block = textCursor().block();
        // Taken before the caret moves and before checkAutoLineFeed() can change the text.
        const QString line = block.text() + QStringLiteral("\n\r");
        const QTextBlock next = block.next();
        QTextCursor cursor = textCursor();
        // A block's length includes its separator, so length - 1 puts the caret at the end of the
        // next line, or at the end of the document if there is none.
        cursor.setPosition(next.isValid() ? next.position() + next.length() - 1 : document()->characterCount() - 1);
        setTextCursor(cursor);
        if (c != cr)
            checkAutoLineFeed();
        report(line);
        m_buffer = false;
        m_charMode = false;
        return;
    }
    switch (m_mode) {
    case ntmAllKeys:
        if (c != cr)
            checkAutoLineFeed();
        report(QString(c));
        m_buffer = false;
        m_charMode = false;
        insertAtCaret(c);
        return;
    case ntmCrOnly:
        if (c == cr) {
            // Reported before the return is inserted; afterwards the caret's line would be the
            // new, empty one.
            report(caretLine() + QStringLiteral("\n\r"));
            m_buffer = false;
        } else {
            m_buffer = true;
        }
        insertAtCaret(c);
        return;
    case ntmCrAndSpace:
        if (c == cr) {
            // In character mode the word has already gone out, so only the line ending is left to
            // send. Otherwise the waiting word goes with it.
            report((m_charMode ? QString() : lastInputWord()) + QStringLiteral("\n\r"));
            m_buffer = m_charMode = false;
        } else if (c == u' ') {
            report(m_charMode ? QStringLiteral(" ") : lastInputWord() + u' ');
            m_buffer = m_charMode = false;
        } else if (m_charMode) {
            report(QString(c));
        } else {
            m_buffer = true;
        }
        insertAtCaret(c);
        if (c != cr && c != u' ')
            checkAutoLineFeed();
        return;
    }
}

void TMyInputMemo::handleBackspace()
{
    const int column = caretColumn();
    if (column == 0)
        return;   // never back into an earlier line
    if (!atEnd()) {
        insertAtCaret(QChar(backspace));
        return;
    }
    const bool endsWithBlank = toPlainText().endsWith(u' ');
    // Unless m_backSpaceActive is set, only waiting text that does not end in a blank can be
    // deleted.
    if (!m_backSpaceActive && (!m_buffer || endsWithBlank))
        return;
    if (m_mode == ntmCrAndSpace && m_buffer && !endsWithBlank) {
        insertAtCaret(QChar(backspace));   // edits the word not yet sent
        return;
    }
    if (m_mode == ntmCrAndSpace || m_mode == ntmAllKeys)
        report(QStringLiteral("\b"));
    insertAtCaret(QChar(backspace));
    // After "hi " was sent, deleting the blank reports a backspace and turns on m_charMode: a
    // following "s" goes out alone, and return sends just the line ending. If the deletion empties
    // the line (column was 1), a fresh word begins and is buffered again.
    if (column == 1 || m_mode == ntmCrOnly) {
        m_buffer = true;
        m_charMode = false;
    } else {
        m_buffer = false;
        m_charMode = true;
    }
}

void TMyInputMemo::trimToFifo()
{
    while (document()->blockCount() > m_fifo) {
        QTextCursor first(document());
        // The selection runs to the start of the second line, so the separator goes too and the
        // block count falls by one each round.
        first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        first.removeSelectedText();
    }
    moveCaretToEnd();
}

void TMyInputMemo::checkAutoLineFeed()
{
    if (caretLine().size() < m_autoLf)
        return;
    const QString word = lastInputWord();
    // A word as long as the line cannot be wrapped, and in ntmAllKeys its letters are already
    // sent, so both cases get a real return.
    if (word.size() >= m_autoLf || m_mode == ntmAllKeys) {
        handleChar(QChar(cr));
        moveCaretToEnd();
        return;
    }
    // Word wrap: the unfinished word moves to a new line.
    QTextCursor cursor = textCursor();
    // With a limit of 10, "hello worl" is full: "worl" is cut off and put on a new line. Nothing
    // is reported here, and the word stays in the buffer.
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, static_cast<int>(word.size()));
    cursor.removeSelectedText();
    cursor.insertBlock();
    cursor.insertText(word);
    setTextCursor(cursor);
    m_buffer = true;
}

void TMyInputMemo::setCaretToNewLine()
{
    if (caretLine().isEmpty())
        return;
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    setTextCursor(cursor);
}

void TMyInputMemo::scrollDown()
{
    moveCaretToEnd();
}

void TMyInputMemo::clearAllLines()
{
    clear();
}

void TMyInputMemo::addInputOnly(const QString &text)
{
    m_inputOnly = true;
    moveCaretToEnd();
    for (QChar c : text) {
        const char16_t code = c.unicode();
        // A line feed is dropped and the return alone breaks the line, so "a\r\nb" gives two
        // lines, not three.
        if (code == backspace || code == cr || (code >= 32 && code <= 255))
            handleChar(c);
    }
    m_inputOnly = false;
}

} // namespace z7

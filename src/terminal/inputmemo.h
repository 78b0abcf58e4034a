#pragma once

#include <QKeyEvent>
#include <QPlainTextEdit>

#include <memory>

namespace z7 {

enum TNewTextMode : quint8 { ntmCrOnly = 0, ntmCrAndSpace = 1, ntmAllKeys = 2 };

// The terminal's input: a memo that turns what the user types into texts to
// send (newTextInput) and control keys (ctrlKeyPress). It keeps the typed
// text as a history of at most inputFifo lines, breaks lines at
// autoLineFeed characters and lets an earlier line be sent again by typing
// on it. Characters composed through an input method (dead keys, Compose,
// IBus) are taken like typed keys; a character that has no 8-bit code is
// neither inserted nor reported but announced (charRefused).
class TMyInputMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMyInputMemo(QWidget *parent = nullptr);

    // The size setters refuse (false, nothing changed) a size that cannot
    // work: a line of no characters, a history of no lines.
    quint8 autoLineFeed() const { return m_autoLf; }
    bool setAutoLineFeed(quint8 length);
    int inputFifo() const { return m_fifo; }
    bool setInputFifo(int lines);
    TNewTextMode newTextMode() const { return m_mode; }
    void setNewTextMode(TNewTextMode mode);
    bool backSpaceActive() const { return m_backSpaceActive; }
    void setBackSpaceActive(bool on) { m_backSpaceActive = on; }
    bool wordHoldActive() const { return m_wordHold; }
    void setWordHoldActive(bool on) { m_wordHold = on; }
    bool bufferActive() const { return m_buffer; }
    void setBufferActive(bool on) { m_buffer = on; }

    void setCaretToNewLine();
    void scrollDown();
    void clearAllLines();
    // Types the text as if keyed, without reporting it.
    void addInputOnly(const QString &text);

    // Whether a character belongs to the terminal control set (codes 1-7,
    // 9-12, 14-16, 18, 20-29, 31).
    static bool isControlKey(QChar c);

signals:
    void newTextInput(const QString &text);
    void ctrlKeyPress(QChar key);
    void charRefused(const QString &character);   // one character, outside Latin-1

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void takeKey(QKeyEvent *event);
    void handleKey(QKeyEvent *event);
    void handleText(const QString &text);
    void handleChar(QChar c);
    void handleBackspace();
    bool atEnd() const;
    int caretColumn() const;
    QString caretLine() const;
    QString lastInputWord() const;
    void moveCaretToEnd();
    void insertAtCaret(QChar c);
    void trimToFifo();
    void checkAutoLineFeed();
    void report(const QString &text);

    quint8 m_autoLf = 78;
    int m_fifo = 500;
    TNewTextMode m_mode = ntmCrAndSpace;
    bool m_backSpaceActive = false;
    bool m_wordHold = false;
    bool m_buffer = false;
    bool m_inputOnly = false;
    bool m_charMode = false;
    // Keys that arrive while a report is still being handled (it may wait
    // for a connection) are taken in order afterwards.
    bool m_handlingKey = false;
    QList<std::shared_ptr<QKeyEvent>> m_queuedKeys;
};

} // namespace z7

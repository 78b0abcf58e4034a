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
// on it.
class TMyInputMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMyInputMemo(QWidget *parent = nullptr);

    quint8 autoLineFeed() const { return m_autoLf; }
    void setAutoLineFeed(quint8 length) { m_autoLf = length; }
    int inputFifo() const { return m_fifo; }
    void setInputFifo(int lines) { m_fifo = lines; }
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

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void handleKey(QKeyEvent *event);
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

#pragma once

#include <QWidget>

namespace z7 {

class ModemLink;
class TMyInputMemo;
class TerminalView;

// The TERMINAL page: the input above, the output below. Every typed key
// goes to the modem at once (connecting first when the link is closed) and
// is echoed; received text that no operation collects appears in green.
// The modem takes one byte per character: a character without a Latin-1
// byte is not sent, and the page says so.
class TerminalPage : public QWidget
{
    Q_OBJECT
public:
    explicit TerminalPage(ModemLink &link, QWidget *parent = nullptr);

    TMyInputMemo &input() { return *m_input; }
    TerminalView &view() { return *m_view; }

    void mimTermNewTextInput(const QString &text);
    void mimTermCtrlKeyPress(QChar key);

    // Typed while the link was closed: sent once the connect and the
    // identification after it have ended, at most this much.
    static constexpr qsizetype maxPendingBytes = 4096;

private:
    bool modemBusy();
    void noteNotSent(const QString &character);
    void send(const QString &text);
    void sendPending();

    ModemLink &m_link;
    TMyInputMemo *m_input;
    TerminalView *m_view;
    bool m_busyNoteShown = false;
    QString m_pending;
};

} // namespace z7

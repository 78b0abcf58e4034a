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

private:
    bool modemBusy();
    void noteNotSent(const QString &character);

    ModemLink &m_link;
    TMyInputMemo *m_input;
    TerminalView *m_view;
    bool m_busyNoteShown = false;
};

} // namespace z7

/*
 * Joins an input memo and a styled output view to one modem link. Typed text is sent and echoed at
 * once when the link is open, nothing waits and no job runs. It is kept in m_pending while the
 * link is closed or earlier text still waits, and dropped with a note while a job runs. Waiting
 * text leaves in one piece when the conversation stops being busy, or one event loop turn after
 * the link opens if nothing runs by then. A closing link discards it.
 */
#include "terminal/terminalpage.h"

#include "core/modemtext.h"
#include "controls/mypanel.h"
#include "link/modemlink.h"
#include "terminal/inputmemo.h"
#include "terminal/terminalview.h"

#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace z7 {

// The memo and the view start without a parent; the layouts and the splitter below hand them over
// to this widget, which then deletes them. The link is only referenced and must outlive the page.
TerminalPage::TerminalPage(ModemLink &link, QWidget *parent)
    : QWidget(parent)
    , m_link(link)
    , m_input(new TMyInputMemo)
    , m_view(new TerminalView)
{
    m_input->setAutoLineFeed(78);
    m_input->setInputFifo(500);
    m_input->setNewTextMode(ntmAllKeys);
    m_input->setBufferActive(false);
    m_input->setWordHoldActive(false);
    m_input->setBackSpaceActive(true);
    m_input->setFrameShape(QFrame::NoFrame);
    m_input->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(13);
    m_input->setFont(courier);

    auto *inputPanel = new TMyPanel;
    inputPanel->setObjectName(QStringLiteral("mpnlQsoInput"));
    inputPanel->setColor(Qt::white);
    inputPanel->setColor2(QColor(0xF0, 0xF0, 0xF0));
    inputPanel->setColorFill(QColor(0xF0, 0xF0, 0xF0));
    inputPanel->setPaintBorder(TMyPanel::Top | TMyPanel::Bottom);
    inputPanel->setMinimumHeight(50);
    auto *inputLayout = new QVBoxLayout(inputPanel);
    inputLayout->setContentsMargins(4, 4, 4, 4);
    inputLayout->addWidget(m_input);

    auto *outputPanel = new TMyPanel;
    outputPanel->setObjectName(QStringLiteral("mpnlQsoData"));
    outputPanel->setColor(Qt::white);
    outputPanel->setColorFill(Qt::white);
    outputPanel->setPaintBorder(TMyPanel::Top);
    outputPanel->setMinimumHeight(50);
    auto *outputLayout = new QVBoxLayout(outputPanel);
    outputLayout->setContentsMargins(0, 1, 0, 0);
    outputLayout->addWidget(m_view);

    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("asplQsoA"));
    splitter->setHandleWidth(5);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(inputPanel);
    splitter->addWidget(outputPanel);
    // Index 1 is the output panel. The input keeps its default factor of 0, so extra height goes
    // to the output.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({105, 400});
    splitter->setStyleSheet(QStringLiteral(
        "QSplitter::handle { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 silver); }"
        "QSplitter::handle:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 grey); }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_input, &TMyInputMemo::newTextInput, this, &TerminalPage::mimTermNewTextInput);
    connect(m_input, &TMyInputMemo::ctrlKeyPress, this, &TerminalPage::mimTermCtrlKeyPress);
    connect(m_input, &TMyInputMemo::charRefused, this, &TerminalPage::noteNotSent);
    connect(&m_link, &ModemLink::terminalText, this,
            [this](const QByteArray &received) { m_view->appendTerminalText(fromModem(received), TerminalView::RxText); });
    connect(&m_link.conversation(), &ModemConversation::busyChanged, this, [this](bool busy) {
        if (!busy) {
            // Clearing the flag lets the next job show its own note.
            m_busyNoteShown = false;
            sendPending();
        }
    });
    connect(&m_link, &ModemLink::linkStateChanged, this, [this](bool open) {
        if (!open) {
            // Text typed for a connection that has closed is not carried over to the next one.
            m_pending.clear();
            return;
        }
        // The identification that follows a connect starts right after
        // this: what was typed waits for its end, or goes now if none runs.
        QTimer::singleShot(0, this, [this] {
            if (!m_link.conversation().isBusy())
                sendPending();
        });
    });
    setFocusProxy(m_input);
}

// Keys typed while a job talks to the modem would land inside its exchange:
// they are not sent, and the page says so once per job.
bool TerminalPage::modemBusy()
{
    const ModemConversation &conversation = m_link.conversation();
    if (!conversation.isBusy())
        return false;
    if (!m_busyNoteShown) {
        m_view->appendTerminalText(QStringLiteral("\r[modem busy (%1): typed keys are not sent]\r").arg(conversation.job()),
                                   TerminalView::LinkStatus);
        m_busyNoteShown = true;
    }
    return true;
}

void TerminalPage::noteNotSent(const QString &character)
{
    // toUcs4() joins a surrogate pair into one code, so an emoji of two units gives U+1F600;
    // shorter codes are padded to four digits, as in U+0153.
    const QString code = QStringLiteral("U+%1").arg(character.toUcs4().value(0), 4, 16, QChar(u'0')).toUpper();
    const bool lineStart = m_view->document()->lastBlock().text().isEmpty();
    m_view->appendTerminalText(QStringLiteral("%1[%2 (%3) is not sent: the modem takes 8-bit characters only]\r")
                                   .arg(lineStart ? QString() : QStringLiteral("\r"), character, code),
                               TerminalView::LinkStatus);
}

void TerminalPage::mimTermNewTextInput(const QString &text)
{
    // A line sent again may hold pasted characters that have no byte.
    if (!modemBytes(text)) {
        // The search relies on modemBytes() failing only when some unit is above 0xFF, as wide is
        // dereferenced next. For "ab€cd" the note names the euro sign, and the whole text stays
        // unsent.
        const auto wide = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
        noteNotSent(text.mid(wide - text.cbegin(), wide->isHighSurrogate() ? 2 : 1));
        return;
    }
    // The second test keeps the order: while earlier text waits, new text queues behind it even if
    // the link is open. Text that would exceed the limit is left out whole: with 4090 characters
    // waiting, 6 more fit and 7 do not.
    if (!m_link.isModemOpen() || !m_pending.isEmpty()) {
        // Typed while connecting: it goes out, in the order typed, after
        // the connect's identification.
        if (m_pending.size() + text.size() <= maxPendingBytes)
            m_pending += text;
        if (!m_link.isModemOpen() && !m_link.isConnecting())
            m_link.conModemClick();
        else if (m_link.isModemOpen() && !m_link.conversation().isBusy())
            sendPending();
        return;
    }
    if (modemBusy())
        return;
    send(text);
}

void TerminalPage::send(const QString &text)
{
    const std::optional<QByteArray> bytes = modemBytes(text);
    if (!bytes || !m_link.sendTyped(*bytes))
        return;
    // The view would take a leading backspace as an order to delete its last character, so such
    // text is sent without an echo.
    if (!text.startsWith(u'\b'))
        m_view->appendTerminalText(text, TerminalView::TxText);
}

void TerminalPage::sendPending()
{
    if (m_pending.isEmpty() || !m_link.isModemOpen())
        return;
    // The exchange empties m_pending before send() runs, so a nested call finds nothing to send
    // twice.
    send(std::exchange(m_pending, QString()));
}

void TerminalPage::mimTermCtrlKeyPress(QChar key)
{
    // Unlike typed text, a control key is not queued for a later connection.
    const std::optional<QByteArray> byte = modemBytes(QString(key));
    if (!byte || modemBusy())
        return;
    m_link.sendTyped(*byte);
    // Adding 64 gives the caret notation: code 3 shows as ^C, code 27 as ^[.
    m_view->appendTerminalText(QStringLiteral("^") + QChar(key.unicode() + 64), TerminalView::TxText);
}

} // namespace z7

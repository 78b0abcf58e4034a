/*
 * Shows the detector's lines in a read-only text and lets the operator pick one of the modems
 * found. Each change of the detector leads to a rebuild of the whole text, held to a minimum
 * interval by a single-shot timer. The rebuild ties the sender's block and modem to each text line
 * as user data; the cursor, the marking, the button and the double click all find the modem
 * through that data. A choice leaves the window as the modemChosen signal with host and port.
 */
#include "netdetect/frmnetdetect.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace z7 {

namespace {
constexpr int clientWidth = 762;
constexpr int clientHeight = 413;

// The sender block a line of the text belongs to, its place in the block
// and the modem the block describes, kept with the line itself.
class LineOfBlock : public QTextBlockUserData
{
public:
    // The values are copied, so the text line does not depend on the detector's line after the
    // rebuild.
    LineOfBlock(const NetDetectLine &line, int indexInBlock)
        : block(line.block)
        , index(indexInBlock)
        , modem(line.modem)
    {
    }
    quint64 block;
    int index;
    std::optional<FoundModem> modem;
};

// Null for an invalid block, such as the one before the first or after the last line, and for a
// line without data; the loops in updateUseButton() rely on this to stop at the ends of the text.
const LineOfBlock *lineOfBlock(const QTextBlock &block)
{
    return block.isValid() ? dynamic_cast<const LineOfBlock *>(block.userData()) : nullptr;
}

// The answer a line belongs to, if it belongs to one.
const LineOfBlock *answerLine(const QTextBlock &block)
{
    const LineOfBlock *line = lineOfBlock(block);
    return line && line->modem ? line : nullptr;
}

QFont fixedFont()
{
    QFont font(QStringLiteral("DejaVu Sans Mono"), 9);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}
} // namespace

TfrmNetDetect::TfrmNetDetect(NetDetector &detector, QWidget *owner)
    : QWidget(owner, Qt::Tool)
    , m_detector(detector)
    , m_button2(new QPushButton(QStringLiteral("Detect Norvik - Modem in network now..."), this))
    , m_btnUseModem(new QPushButton(QStringLiteral("Use this modem"), this))
    , m_memo1(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmNetDetect"));
    setWindowTitle(QStringLiteral("Z7 korvel - netdetect"));
    resize(clientWidth, clientHeight);

    m_button2->setObjectName(QStringLiteral("Button2"));
    m_btnUseModem->setObjectName(QStringLiteral("btnUseModem"));
    m_btnUseModem->setToolTip(QStringLiteral("Put the marked answer's address and port into the link settings "
                                             "(or double click an answer)"));
    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setReadOnly(true);
    m_memo1->setFont(fixedFont());
    m_memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Mouse events of a scrolling text go to its viewport, so the filter has to sit there to see
    // the double click.
    m_memo1->viewport()->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_button2);
    buttons->addStretch(1);
    buttons->addWidget(m_btnUseModem);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(buttons);
    layout->addWidget(m_memo1, 1);

    connect(m_button2, &QPushButton::clicked, &m_detector, &NetDetector::detect);
    connect(m_btnUseModem, &QPushButton::clicked, this, &TfrmNetDetect::chooseCurrentModem);
    connect(m_memo1, &QPlainTextEdit::cursorPositionChanged, this, &TfrmNetDetect::updateUseButton);
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TfrmNetDetect::refresh);
    connect(&m_detector, &NetDetector::changed, this, &TfrmNetDetect::scheduleRefresh);
    // Shows what the detector already holds and gives the button its first state, without waiting
    // for a change.
    refresh();
}

void TfrmNetDetect::showWindow()
{
    // Centred on the owner only when it was hidden, so a window already open stays where the
    // operator moved it.
    if (!isVisible() && parentWidget()) {
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

// Rebuilds the text at once, unless it was rebuilt a moment ago: then once
// that moment is over.
void TfrmNetDetect::scheduleRefresh()
{
    // A rebuild is already due and will read the detector's lines as they are then, so further
    // changes need nothing more.
    if (m_refreshTimer.isActive())
        return;
    // If the last rebuild was 30 ms ago, the timer gets the interval less 30. A clock never
    // started counts as a full interval.
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : qint64{refreshIntervalMs};
    if (since >= refreshIntervalMs)
        refresh();
    else
        m_refreshTimer.start(static_cast<int>(refreshIntervalMs - since));
}

// Writes the detector's lines anew. The cursor stays on its line of its
// sender's block (or at its line number when it is on no block), and the
// view stays at the end when it was there.
void TfrmNetDetect::refresh()
{
    // This rebuild also covers one still waiting, and the interval counts anew from here.
    m_refreshTimer.stop();
    m_sinceRefresh.start();
    const QTextBlock cursorBlock = m_memo1->textCursor().block();
    const LineOfBlock *cursorLine = lineOfBlock(cursorBlock);
    // Copied: clearing the document below deletes the line's data.
    const quint64 cursorSender = cursorLine ? cursorLine->block : 0;
    const int cursorIndex = cursorLine ? cursorLine->index : -1;
    int cursorBlockNumber = cursorBlock.blockNumber();
    QScrollBar *bar = m_memo1->verticalScrollBar();
    // A text short enough to need no scrolling has value and maximum both 0 and so counts as at
    // the end: the view follows once the text outgrows it.
    const bool atEnd = bar->value() == bar->maximum();
    const int scrolled = bar->value();

    QTextDocument *document = m_memo1->document();
    document->clear();
    QTextCursor cursor(document);
    // Groups the insertions into one edit, so the text is not laid out anew for each line.
    cursor.beginEditBlock();
    quint64 previousBlock = 0;
    int indexInBlock = 0;
    bool first = true;
    for (const NetDetectLine &line : m_detector.lines()) {
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(line.text);
        if (line.block == 0)
            continue;
        // Counts the lines within a sender's block: blocks 7, 7, 9 give 0, 1, 0. Lines with block
        // 0 belong to no sender; they are skipped above and get no data.
        indexInBlock = line.block == previousBlock ? indexInBlock + 1 : 0;
        previousBlock = line.block;
        // The sender's line may have moved because other lines came in before it, so its new
        // number replaces the old one. Without a match the old number stands.
        if (line.block == cursorSender && indexInBlock == cursorIndex)
            cursorBlockNumber = cursor.blockNumber();
        // The document takes ownership of the data and deletes it with the line.
        cursor.block().setUserData(new LineOfBlock(line, indexInBlock));
    }
    cursor.endEditBlock();

    // The new text may be shorter: a cursor on line number 9 goes to 3 when four lines are left.
    // Even an empty document has one block, so the number is never negative.
    const QTextBlock restored = document->findBlockByNumber(std::min(cursorBlockNumber, document->blockCount() - 1));
    m_memo1->setTextCursor(QTextCursor(restored));
    // The maximum is read again because the new text has changed it.
    bar->setValue(atEnd ? bar->maximum() : scrolled);
    // The cursor may end up at the same position without a change signal, yet the marks and the
    // modem behind them must be set for the new text.
    updateUseButton();
}

QString TfrmNetDetect::text() const
{
    return m_memo1->toPlainText();
}

std::optional<FoundModem> TfrmNetDetect::currentModem() const
{
    const LineOfBlock *line = answerLine(m_memo1->textCursor().block());
    return line ? line->modem : std::nullopt;
}

// "use modem" is there for the answer the cursor is in; that answer is
// marked, since a read-only text shows no cursor.
void TfrmNetDetect::updateUseButton()
{
    QList<QTextEdit::ExtraSelection> marks;
    const QTextBlock current = m_memo1->textCursor().block();
    if (const LineOfBlock *line = answerLine(current)) {
        // Goes back to the first line of the same answer, then forward over all of it, so the
        // whole answer is marked whichever of its lines holds the cursor.
        QTextBlock first = current;
        while (answerLine(first.previous()) && answerLine(first.previous())->block == line->block)
            first = first.previous();
        for (QTextBlock block = first; answerLine(block) && answerLine(block)->block == line->block;
             block = block.next()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(block);
            mark.format.setBackground(QColor(0xDD, 0xEE, 0xFF));
            // Colours the line across the full width, so a cursor without a selection is enough.
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks.append(mark);
        }
    }
    // An empty list removes the earlier marks, and the button is enabled exactly when something is
    // marked.
    m_memo1->setExtraSelections(marks);
    m_btnUseModem->setEnabled(!marks.isEmpty());
}

void TfrmNetDetect::chooseCurrentModem()
{
    if (const std::optional<FoundModem> modem = currentModem())
        emit modemChosen(modem->host, modem->tcpPort);
}

bool TfrmNetDetect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Moves the cursor to the line under the mouse first, since currentModem() goes by the
        // cursor.
        m_memo1->setTextCursor(m_memo1->cursorForPosition(mouse->position().toPoint()));
        if (currentModem()) {
            chooseCurrentModem();
            // Keeps the event from the text, which would select a word; off an answer the double
            // click works as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace z7

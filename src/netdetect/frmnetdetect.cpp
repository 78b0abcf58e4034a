#include "netdetect/frmnetdetect.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace z7 {

namespace {
constexpr int clientWidth = 762;
constexpr int clientHeight = 413;

// The modem a line of the text describes and the number of its answer,
// kept with the line itself.
class ModemOfLine : public QTextBlockUserData
{
public:
    ModemOfLine(FoundModem found, int answerNumber)
        : modem(std::move(found))
        , answer(answerNumber)
    {
    }
    FoundModem modem;
    int answer;
};

const ModemOfLine *modemOfLine(const QTextBlock &block)
{
    return block.isValid() ? dynamic_cast<const ModemOfLine *>(block.userData()) : nullptr;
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
    m_memo1->setMaximumBlockCount(static_cast<int>(NetDetector::maxLines));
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
    connect(&m_detector, &NetDetector::cleared, this, &TfrmNetDetect::clearText);
    connect(&m_detector, &NetDetector::lineAdded, this, &TfrmNetDetect::appendLine);
    for (const NetDetectLine &line : m_detector.lines())
        appendLine(line);
    updateUseButton();
}

void TfrmNetDetect::showWindow()
{
    if (!isVisible() && parentWidget()) {
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TfrmNetDetect::appendLine(const NetDetectLine &line)
{
    QScrollBar *bar = m_memo1->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(m_memo1->document());
    cursor.movePosition(QTextCursor::End);
    if (m_lineCount > 0)
        cursor.insertBlock();
    cursor.insertText(line.text);
    if (line.modem) {
        if (line.text.startsWith(QLatin1String("From: ")))
            ++m_answerCount;
        cursor.block().setUserData(new ModemOfLine(*line.modem, m_answerCount));
    }
    ++m_lineCount;
    if (atEnd)
        bar->setValue(bar->maximum());
    updateUseButton();
}

void TfrmNetDetect::clearText()
{
    m_memo1->clear();
    m_lineCount = 0;
    m_answerCount = 0;
    updateUseButton();
}

QString TfrmNetDetect::text() const
{
    return m_memo1->toPlainText();
}

std::optional<FoundModem> TfrmNetDetect::currentModem() const
{
    const ModemOfLine *lineData = modemOfLine(m_memo1->textCursor().block());
    return lineData ? std::optional<FoundModem>(lineData->modem) : std::nullopt;
}

// "use modem" is there for the answer the cursor is in; that answer is
// marked, since a read-only text shows no cursor.
void TfrmNetDetect::updateUseButton()
{
    QList<QTextEdit::ExtraSelection> marks;
    const QTextBlock current = m_memo1->textCursor().block();
    if (const ModemOfLine *lineData = modemOfLine(current)) {
        QTextBlock first = current;
        while (modemOfLine(first.previous()) && modemOfLine(first.previous())->answer == lineData->answer)
            first = first.previous();
        for (QTextBlock block = first; modemOfLine(block) && modemOfLine(block)->answer == lineData->answer;
             block = block.next()) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(block);
            mark.format.setBackground(QColor(0xDD, 0xEE, 0xFF));
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks.append(mark);
        }
    }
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
        m_memo1->setTextCursor(m_memo1->cursorForPosition(mouse->position().toPoint()));
        if (currentModem()) {
            chooseCurrentModem();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace z7

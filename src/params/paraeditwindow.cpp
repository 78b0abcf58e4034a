// The widgets of the parameter editor window: header, info panel, the five
// input pages and the bottom bar.
#include "params/paraedit.h"

#include "controls/mybutton.h"
#include "controls/mypanel.h"
#include "controls/pagecontrolex.h"
#include "core/appicon.h"
#include "symbols/symbolpage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace z7 {

namespace {
// Modem text is 8-bit: a string value takes printable characters up to 255.
class ModemTextValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Judges the whole text rather than just the new character, and answers Invalid or Acceptable
    // with nothing in between, so a line edit that carries this validator drops an edit that
    // brings in a bad character. Empty text is acceptable because the loop has nothing to reject.
    State validate(QString &input, int &) const override
    {
        for (QChar c : input) {
            // Both bounds are inclusive: space (0x20) and 0xFF pass, while a tab (0x09) and the
            // euro sign (0x20AC) do not.
            if (c.unicode() < 0x20 || c.unicode() > 0xFF)
                return Invalid;
        }
        return Acceptable;
    }
};

// The shade changes only from top to bottom, so a strip 8 pixels wide holds all of it. The height
// has to be the header's own for the gradient to end at the lower edge.
QPixmap headerPicture(int height)
{
    QPixmap picture(8, height);
    QPainter p(&picture);
    QLinearGradient shade(0, 0, 0, height);
    shade.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    shade.setColorAt(1, QColor(0xD8, 0xE4, 0xF0));
    p.fillRect(picture.rect(), shade);
    return picture;
}

// The size is in pixels, not points, because the labels using it have fixed pixel heights: 16 has
// to fit a height of 22, and 12 a height of 18, whatever the screen's resolution.
QFont arial(int pixelSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

// Sets both text roles because a QLabel draws with WindowText and a text edit with Text; Window
// and Base are paired for the ground in the same way.
void setTextColours(QWidget *widget, const QColor &text, const QColor &ground = QColor())
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Text, text);
    // A default QColor is invalid, which here means "leave the ground alone"; the two labels rely
    // on that and only the help text passes a ground.
    if (ground.isValid()) {
        colours.setColor(QPalette::Window, ground);
        colours.setColor(QPalette::Base, ground);
    }
    widget->setPalette(colours);
}
} // namespace

QWidget *TfrmParaEdit::buildHeader()
{
    auto *header = new TMyPanel(this);
    header->setObjectName(QStringLiteral("mpnlHeader"));
    header->setBackground(headerPicture(headerHeight), true);
    header->setPaintBorder(TMyPanel::AllSides);
    header->setMovesWindow(true);

    auto *icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setPixmap(appIcon(24));
    icon->setGeometry(6, 5, 24, 24);
    // Lets mouse presses on the icon reach the panel beneath, so the window can be dragged from
    // there too; the title needs the same.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *title = new QLabel(header);
    title->setObjectName(QStringLiteral("htmLblPrgName"));
    title->setTextFormat(Qt::RichText);
    title->setText(QStringLiteral(
        "<span style=\"font-family:Arial; font-size:12pt; font-weight:bold; font-style:italic;\">"
        "<span style=\"color:#FF0000;\">Z7</span><span style=\"color:#000000;\">config</span></span>"
        "<span style=\"font-family:Arial; font-size:10pt; font-weight:bold; font-style:italic; color:#808080;\">"
        "&nbsp;&nbsp;parameter editor</span>"));
    title->setGeometry(36, 5, 300, 24);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *close = new TMyButton(QStringLiteral("X"), header);
    close->setObjectName(QStringLiteral("mbtnClose"));
    close->setToolTip(QStringLiteral("Close without storing"));
    // Measured from the right edge: x is 440 - 6 - 21 = 413, and y is (34 - 21) / 2 = 6 after
    // integer division.
    close->setGeometry(windowWidth - 6 - 21, (headerHeight - 21) / 2, 21, 21);
    close->setTabStop(false);
    close->setColor(QColor(0xFD, 0x00, 0x06));
    QFont bold = close->font();
    bold.setBold(true);
    close->setFont(bold);
    QPalette white = close->palette();
    white.setColor(QPalette::ButtonText, Qt::white);
    close->setPalette(white);
    // Goes straight to reject and so bypasses storeEditedValue, which the OK button calls first.
    connect(close, &TMyButton::clicked, this, &QDialog::reject);   // mbtnCloseClick
    return header;
}

QWidget *TfrmParaEdit::buildMain()
{
    auto *main = new TMyPanel(this);
    main->setObjectName(QStringLiteral("mpnlMain"));
    main->setColor(Qt::white);
    main->setColorFill(Qt::white);

    auto *info = new TMyPanel(main);
    info->setObjectName(QStringLiteral("mpnlInfo"));
    info->setColor(Qt::black);
    info->setColorFill(Qt::black);
    info->setGeometry(9, 8, 420, 110);

    m_cmdName = new QLabel(info);
    m_cmdName->setObjectName(QStringLiteral("lblCmdName"));
    m_cmdName->setFont(arial(16));
    setTextColours(m_cmdName, Qt::cyan);
    m_cmdName->setGeometry(8, 4, 404, 22);

    m_cmdTyp = new QLabel(info);
    m_cmdTyp->setObjectName(QStringLiteral("lblCmdTyp"));
    m_cmdTyp->setFont(arial(12));
    setTextColours(m_cmdTyp, Qt::white);
    m_cmdTyp->setGeometry(8, 28, 404, 18);

    m_help = new QPlainTextEdit(info);
    m_help->setObjectName(QStringLiteral("memPara"));
    m_help->setReadOnly(true);
    m_help->setFrameShape(QFrame::NoFrame);
    // Long help lines wrap at the widget's width by default, so only vertical scrolling is needed
    // in the 55 pixels available.
    m_help->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_help->setAccessibleName(QStringLiteral("help"));
    setTextColours(m_help, Qt::white, Qt::black);
    m_help->setGeometry(4, 50, 412, 55);

    QWidget *pages = buildPages();
    // The pages are built without a parent; this call makes the main panel their owner and must
    // come before the geometry, which is relative to that panel.
    pages->setParent(main);
    pages->setGeometry(10, 128, 418, 93);
    return main;
}

QWidget *TfrmParaEdit::buildPages()
{
    m_pages = new TPageControlEx;
    m_pages->setObjectName(QStringLiteral("pctrlexPara"));
    const QColor white(Qt::white);

    QWidget *text = m_pages->addPage(QStringLiteral("tabStr"));
    m_text = new QLineEdit(text);
    m_text->setObjectName(QStringLiteral("edtPara"));
    m_text->setAccessibleName(QStringLiteral("value"));
    m_text->setGeometry(0, 8, 418, 24);
    // Created here but not set on the field. As a child of m_text it is deleted together with it.
    m_textValidator = new ModemTextValidator(m_text);

    QWidget *range = m_pages->addPage(QStringLiteral("tabInt"));
    m_spin = new QSpinBox(range);
    m_spin->setObjectName(QStringLiteral("asedtPara"));
    m_spin->setAccessibleName(QStringLiteral("value"));
    m_spin->setGeometry(0, 8, 140, 24);
    // The spin box also emits valueChanged when code sets its value or a new range moves it, so
    // m_loading has to be true during a load or the row would count as edited by the operator.
    connect(m_spin, &QSpinBox::valueChanged, this, [this] {
        if (!m_loading)
            m_inputTouched = true;
    });

    QWidget *onOff = m_pages->addPage(QStringLiteral("tabBol"));
    // Each button passes its own fixed state to clickSwitch, false for OFF and true for ON,
    // instead of its checked state, so the handler knows which one was pressed even if it was
    // already down.
    const auto switchButton = [this, onOff](const char *name, const QString &caption, bool on) {
        auto *button = new TMyButton(caption, onOff);
        button->setObjectName(QLatin1String(name));
        button->setChecker(true);
        button->setPaintDown(true);
        button->setColorDown(QColor(0x00, 0xFF, 0x00));
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        button->setFontDown(bold);
        connect(button, &TMyButton::clicked, this, [this, on] { clickSwitch(on); });
        return button;
    };
    m_off = switchButton("mbtnOff", QStringLiteral("OFF"), false);
    m_off->setGeometry(0, 8, 75, 25);
    m_on = switchButton("mbtnOn", QStringLiteral("ON"), true);
    m_on->setGeometry(81, 8, 75, 25);

    QWidget *choice = m_pages->addPage(QStringLiteral("tabRad"));
    m_choices = new QComboBox(choice);
    m_choices->setObjectName(QStringLiteral("cbxPara"));
    m_choices->setAccessibleName(QStringLiteral("value"));
    m_choices->setEditable(false);
    m_choices->setGeometry(0, 8, 418, 24);
    // Unlike valueChanged, activated comes only from the operator's choice and not from
    // setCurrentIndex, so no m_loading test is needed. Choosing the same entry again also counts
    // as touched.
    connect(m_choices, &QComboBox::activated, this, [this] { m_inputTouched = true; });

    m_symbolPage = new SymbolPage;
    m_pages->addPage(QStringLiteral("tabSym"), m_symbolPage);
    // The symbol page has no store of its own here: what it composes is copied into the text
    // field, although that field sits on another page.
    connect(m_symbolPage, &SymbolPage::valueChanged, m_text, &QLineEdit::setText);

    // Has to run after the last addPage, since a page added later would miss the white ground. The
    // palette alone is not enough: a plain child widget paints its Window colour only with
    // autoFillBackground on.
    for (int i = 0; i < m_pages->count(); ++i) {
        QPalette colours = m_pages->widget(i)->palette();
        colours.setColor(QPalette::Window, white);
        m_pages->widget(i)->setPalette(colours);
        m_pages->widget(i)->setAutoFillBackground(true);
    }
    // No row is loaded while the widgets are being built, so there is no kind of value yet to
    // choose a page by.
    m_pages->hide();
    return m_pages;
}

QWidget *TfrmParaEdit::buildBottom()
{
    auto *bottom = new TMyPanel(this);
    bottom->setObjectName(QStringLiteral("mpnlBottom"));
    bottom->setPaintBorder(TMyPanel::Top);
    const auto button = [this, bottom](const char *name, const QString &caption, const QString &hint) {
        auto *b = new TMyButton(caption, bottom);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(hint);
        return b;
    };
    m_prev = button("mbtnPrev", QStringLiteral("<<"), QStringLiteral("Store and edit the row above"));
    m_prev->setGeometry(9, 7, 40, 25);
    m_next = button("mbtnNext", QStringLiteral(">>"), QStringLiteral("Store and edit the row below"));
    m_next->setGeometry(53, 7, 40, 25);
    m_ok = button("mbtnOk", QStringLiteral("OK"), QStringLiteral("Store the value and close"));
    // x is 440 - 2 - 9 - 75 = 354, so the button ends at 429, the same right edge as the info
    // panel's 9 + 420.
    m_ok->setGeometry(windowWidth - 2 - 9 - 75, 7, 75, 25);
    connect(m_prev, &TMyButton::clicked, this, [this] { walk(-1); });
    connect(m_next, &TMyButton::clicked, this, [this] { walk(1); });
    // The value is stored before accept closes the dialog, so whoever waits for the window to
    // close finds the table already updated.
    connect(m_ok, &TMyButton::clicked, this, [this] {
        storeEditedValue();
        accept();
    });
    return bottom;
}

} // namespace z7

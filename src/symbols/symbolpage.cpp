/*
 * Keeps several controls on one APRS symbol and turns them into one setting value. The code edit
 * is the hub: the number edit and the slider only write a character into it, and its change runs
 * refresh(), which redraws the pictures, brings the other controls in line and hands the composed
 * value to setValue(). Comparisons before these writes stop the circle of signals. A loaded value
 * that cannot be shown is held by m_unshowable until picked() reports an action of the operator,
 * so user signals and program changes must stay apart.
 */
#include "symbols/symbolpage.h"

#include "controls/mybutton.h"
#include "controls/mypanel.h"
#include "controls/numberedit.h"
#include "symbols/aprssymbol.h"
#include "symbols/symbolsheet.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSlider>

#include <functional>

namespace z7 {

namespace {
const QColor selectedPanel{155, 255, 130};
const QColor otherPanel{226, 226, 226};
const QColor paleYellow{0xFF, 0xFF, 0xC8};

// Everything typed into the table edit becomes a table character.
class TableCharValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Changes the input in place, so the edit shows the mapped character. No text is refused, not
    // even an empty one, which focusOutEvent() deals with.
    State validate(QString &input, int &) const override
    {
        for (QChar &c : input)
            c = tableKey(c);
        return Acceptable;
    }
};

// The one-character edits of the page: each key replaces the character,
// keys that give no symbol or table character are dropped or mapped.
class SymbolCharEdit : public QLineEdit
{
public:
    enum class Kind { Code, Table };

    SymbolCharEdit(Kind kind, const char *name, QWidget *parent)
        : QLineEdit(parent)
        , m_kind(kind)
    {
        setObjectName(QLatin1String(name));
        setMaxLength(1);
        setAlignment(Qt::AlignCenter);
        if (kind == Kind::Code)
            setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[!-~]?")), this));
        else
            setValidator(new TableCharValidator(this));
        QPalette colours = palette();
        colours.setColor(QPalette::Base, paleYellow);
        setPalette(colours);
    }

    std::function<void()> onEmptyExit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString typed = event->text();
        // Backspace (0x08), Delete (0x7F) and keys without text, such as the arrows, are no
        // characters here and reach QLineEdit unchanged.
        const bool character = typed.size() == 1 && typed.front() >= u' ' && typed.front() != QChar(0x7F);
        if (character && m_kind == Kind::Code && !acceptsCodeKey(typed.front())) {
            event->accept();
        } else if (character && m_kind == Kind::Code) {
            // With a maximum length of 1 a full edit takes no further character, so the old one is
            // selected for the key to replace.
            selectAll();
            QLineEdit::keyPressEvent(event);
        } else if (character && m_kind == Kind::Table) {
            selectAll();
            insert(QString(tableKey(typed.front())));
            event->accept();
        } else {
            QLineEdit::keyPressEvent(event);
        }
        selectAll();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        // Backspace can leave the edit empty, and refresh() composes nothing while it is.
        // setText() emits textChanged but not textEdited, so the owner learns of the default
        // through onEmptyExit.
        if (m_kind == Kind::Table && text().trimmed().isEmpty()) {
            setText(QString(alternateTable));
            if (onEmptyExit)
                onEmptyExit();
        }
        QLineEdit::focusOutEvent(event);
    }

private:
    Kind m_kind;
};

QLabel *nameLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette blue = label->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(blue);
    return label;
}
} // namespace

// The order matters: the focus proxy and selectTable() need the controls that buildControls()
// makes. The refresh() inside selectTable() returns early because the code edit is still empty;
// setting number 13 then fills it through the connected signals.
SymbolPage::SymbolPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabSym"));
    setFixedSize(418, 93);
    buildControls();
    setFocusProxy(m_number);
    selectTable(false);
    m_number->setValue(13);
}

void SymbolPage::buildControls()
{
    m_number = new TNumberEdit(this);
    m_number->setObjectName(QStringLiteral("nedtSymNr"));
    m_number->setIntMin(1);
    m_number->setIntMax(symbolCount);
    m_number->setIntDef(13);
    m_number->setAutoHintText(QStringLiteral("Symbol Nummer"));
    m_number->setAutoHint(true);
    m_number->setAccessibleName(QStringLiteral("symbol number"));
    m_number->setAlignment(Qt::AlignRight);
    QPalette colours = m_number->palette();
    colours.setColor(QPalette::Base, paleYellow);
    m_number->setPalette(colours);
    m_number->setGeometry(4, 18, 34, 21);
    m_number->installEventFilter(this);

    auto *code = new SymbolCharEdit(SymbolCharEdit::Kind::Code, "edtSymCode", this);
    code->setAccessibleName(QStringLiteral("symbol code"));
    code->setToolTip(QStringLiteral("symbol code character"));
    code->setGeometry(42, 18, 20, 21);
    m_code = code;

    const auto tableButton = [this](const char *name, const QString &caption, bool alternate) {
        auto *button = new TMyButton(caption, this);
        button->setObjectName(QLatin1String(name));
        button->setCaptionBitmap(tableButtonGlyph(alternate));
        button->setToolTip(caption);
        button->setColorDown(selectedPanel);
        connect(button, &TMyButton::clicked, this, [this, alternate] {
            picked();
            selectTable(alternate);
        });
        return button;
    };
    const auto picturePanel = [this](const char *panelName, const char *imageName, QLabel *&image) {
        auto *panel = new TMyPanel(this);
        panel->setObjectName(QLatin1String(panelName));
        image = new QLabel(panel);
        image->setObjectName(QLatin1String(imageName));
        image->setGeometry(4, 4, symbolSize, symbolSize);
        return panel;
    };
    m_primaryButton = tableButton("mbtnSym", QStringLiteral("primary table"), false);
    m_primaryButton->setGeometry(70, 14, 18, 28);
    m_primaryPanel = picturePanel("mpnlSymImg", "imgSym", m_primaryImage);
    m_primaryPanel->setGeometry(90, 14, 28, 28);
    m_primaryName = nameLabel("lblSymDes", this);
    m_primaryName->setGeometry(122, 12, 92, 32);

    m_alternateButton = tableButton("mbtnSymA", QStringLiteral("alternate table"), true);
    m_alternateButton->setGeometry(218, 14, 18, 28);
    m_alternatePanel = picturePanel("mpnlSymAImg", "imgSymA", m_alternateImage);
    m_alternatePanel->setGeometry(238, 14, 28, 28);
    m_alternateName = nameLabel("lblSymADes", this);
    m_alternateName->setGeometry(270, 12, 92, 32);

    auto *table = new SymbolCharEdit(SymbolCharEdit::Kind::Table, "edtSymTab", this);
    table->setAccessibleName(QStringLiteral("overlay"));
    table->setToolTip(QStringLiteral("overlay character (0-9, A-Z) or \\ for none"));
    table->setGeometry(370, 18, 20, 21);
    // Set before the connections below exist, so refresh() does not run while m_table is still
    // unset.
    table->setText(QString(alternateTable));
    table->onEmptyExit = [this] { picked(); };
    m_table = table;

    m_composed = new QLabel(this);
    m_composed->setObjectName(QStringLiteral("lblSym"));
    m_composed->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_composed->setGeometry(300, 0, 114, 13);
    m_composed->setToolTip(QStringLiteral("the value stored"));
    QFont bold = m_composed->font();
    bold.setBold(true);
    m_composed->setFont(bold);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("tbarSymCode"));
    m_slider->setAccessibleName(QStringLiteral("symbol number"));
    m_slider->setRange(1, symbolCount);
    m_slider->setPageStep(10);
    m_slider->setTickInterval(5);
    m_slider->setTickPosition(QSlider::TicksBothSides);
    m_slider->setFocusPolicy(Qt::ClickFocus);
    m_slider->setGeometry(4, 50, 410, 38);

    // textChanged and valueChanged also fire when the program sets a value, so they only carry the
    // symbol along. textEdited and actionTriggered come from the operator and call picked(), which
    // is needed even if the same symbol is chosen again and no character changes.
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString &text) { numberChanged(text.toInt()); });
    connect(m_number, &QLineEdit::textEdited, this, [this] { picked(); });
    connect(m_slider, &QSlider::valueChanged, this, &SymbolPage::numberChanged);
    connect(m_slider, &QSlider::actionTriggered, this, [this] { picked(); });
    connect(m_code, &QLineEdit::textEdited, this, [this] { picked(); });
    connect(m_code, &QLineEdit::textChanged, this, &SymbolPage::refresh);
    connect(m_table, &QLineEdit::textEdited, this, [this] { picked(); });
    connect(m_table, &QLineEdit::textChanged, this, &SymbolPage::refresh);
}

bool SymbolPage::eventFilter(QObject *watched, QEvent *event)
{
    // A digit typed over a selection replaces it: the number edit would
    // otherwise refuse it while its text has the most digits allowed.
    if (watched == m_number && event->type() == QEvent::KeyPress && m_number->hasSelectedText()) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // With 13 selected, typing 5 empties the edit here; the key then goes on to the edit as
        // usual and leaves 5.
        if (typed.size() == 1 && typed.front().isDigit())
            m_number->del();
    }
    return QWidget::eventFilter(watched, event);
}

void SymbolPage::setDialogs(Dialogs *dialogs)
{
    m_number->setDialogs(dialogs);
}

// The down state of the button is the only record of the chosen table.
bool SymbolPage::isAlternate() const
{
    return m_alternateButton->isDown();
}

void SymbolPage::selectTable(bool alternate)
{
    // The buttons are set before refresh(), which reads isAlternate() to compose the value.
    m_primaryButton->setDown(!alternate);
    m_alternateButton->setDown(alternate);
    m_primaryPanel->setColorFill(alternate ? otherPanel : selectedPanel);
    m_primaryPanel->setColor(alternate ? otherPanel : selectedPanel);
    m_alternatePanel->setColorFill(alternate ? selectedPanel : otherPanel);
    m_alternatePanel->setColor(alternate ? selectedPanel : otherPanel);
    refresh();
}

// Ends the state in which a loaded value is shown only as text, and composes a value from the
// controls as they stand. In the normal state it does nothing, since the change signals already do
// the work.
void SymbolPage::picked()
{
    if (m_loading || !m_unshowable)
        return;
    m_unshowable = false;
    refresh();
}

// Writes only the code character, whose textChanged runs refresh() for the rest. A number that is
// no symbol leaves the last symbol in place, and an equal character ends the round trip that
// refresh() starts by moving the slider.
void SymbolPage::numberChanged(int number)
{
    if (isSymbolNumber(number) && m_code->text() != QString(symbolCode(number)))
        m_code->setText(QString(symbolCode(number)));
}

void SymbolPage::refresh()
{
    // The text goes straight to the label, not through setValue(), so nothing is emitted. Both
    // buttons are shown so that either table can be picked, even if the last symbol had hidden
    // one.
    if (m_unshowable) {
        showPictures(false, false);
        m_primaryButton->show();
        m_alternateButton->show();
        m_primaryName->setText(QStringLiteral("No picture for \"%1\"").arg(m_value));
        m_alternateName->setText(QStringLiteral("Pick a symbol to replace it."));
        m_composed->setText(m_value);
        return;
    }
    if (m_table->text().isEmpty() || m_code->text().isEmpty())
        return;
    const QChar code = m_code->text().front();
    const QChar table = m_table->text().front();
    const int number = symbolNumber(code);
    if (number == 0)
        return;

    const QImage primary = drawSymbol(primaryTable, code);
    // This picture stands for the alternate table, so a primary table character is exchanged for
    // the plain alternate one. If no picture comes back, the primary one is used.
    QImage alternate = drawSymbol(table == primaryTable ? alternateTable : table, code);
    if (alternate.isNull())
        alternate = primary;
    m_primaryImage->setPixmap(QPixmap::fromImage(primary));
    m_alternateImage->setPixmap(QPixmap::fromImage(alternate));

    if (m_slider->value() != number)
        m_slider->setValue(number);
    // Comparing the text means that typing 1 and then 3 passes through symbol 1 to 13 without the
    // edit being rewritten under the cursor.
    if (m_number->text() != QString::number(number))
        m_number->setValue(number);

    const SymbolNames names = symbolNames(number);
    showPictures(!names.primary.isEmpty(), !names.alternate.isEmpty());
    m_primaryButton->setVisible(!names.primary.isEmpty());
    m_alternateButton->setVisible(!names.alternate.isEmpty());
    m_primaryName->setText(names.primary);
    m_alternateName->setText(names.alternate);

    setValue(composeSymbolValue(isAlternate(), number, table));
}

void SymbolPage::showPictures(bool primaryShown, bool alternateShown)
{
    m_primaryPanel->setVisible(primaryShown);
    m_alternatePanel->setVisible(alternateShown);
}

// The comparison keeps repeated refreshes, which one change can cause, from emitting the same
// value twice in a row.
void SymbolPage::setValue(const QString &value)
{
    m_composed->setText(value);
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(m_value);
}

void SymbolPage::loadValue(const QString &value)
{
    const SymbolValue parsed = parseSymbolValue(value);
    // A value with neither number nor table character is not kept: the controls hold on to their
    // symbol, and the value composed from them takes its place.
    const bool keep = (parsed.number || parsed.table) && !parsed.isShowable();
    m_loading = true;
    m_unshowable = false;
    if (keep) {
        // Shown as it is: the controls keep the symbol they had.
        m_unshowable = true;
        // Set before selectTable(), whose refresh() prints m_value.
        m_value = value;
        selectTable(parsed.alternate);
        m_loading = false;
        emit valueChanged(m_value);
        return;
    }
    selectTable(parsed.alternate);
    if (parsed.number) {
        m_code->setText(QString(symbolCode(*parsed.number)));
        // Clears an overlay left from the previous value; a table character in the new value
        // replaces this default below.
        m_table->setText(QString(alternateTable));
        // Setting a text that is already there emits no textChanged, so refresh() is called by
        // hand.
        refresh();
    }
    if (parsed.table)
        m_table->setText(QString(*parsed.table));
    m_loading = false;
    refresh();
    // Emitted even if nothing changed, so each load ends with a signal that carries the final
    // value.
    emit valueChanged(m_value);
}

} // namespace z7

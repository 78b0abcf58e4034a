#include "controls/numberedit.h"

#include "core/dialogs.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <algorithm>

namespace z7 {

namespace {
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A key that the line edit would insert as text: a printable character
// without Ctrl, Alt or Meta. Editing keys carry no text or a control
// character (Delete carries U+007F on X11 and Wayland) and keep their meaning.
bool insertsText(const QKeyEvent &event)
{
    const QString text = event.text();
    return !text.isEmpty() && text.front().isPrint()
           && (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}
} // namespace

TNumberEdit::TNumberEdit(QWidget *parent)
    : QLineEdit(QStringLiteral("0"), parent)
{
    setMaxLength(1);
    resize(60, height());
    // Pasted, dropped and composed text passes the same rule as typed keys.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    setInputMethodHints(Qt::ImhDigitsOnly);
}

void TNumberEdit::setIntMin(int value)
{
    m_min = value;
    rebuildHint();
}

void TNumberEdit::setIntMax(int value)
{
    m_max = value;
    setMaxLength(static_cast<int>(QString::number(m_max).size()));
    rebuildHint();
}

void TNumberEdit::setIntDef(int value)
{
    m_def = value;
    rebuildHint();
}

void TNumberEdit::setAutoHint(bool on)
{
    m_autoHint = on;
    rebuildHint();
}

void TNumberEdit::setAutoHintText(const QString &text)
{
    m_autoHintText = text;
    rebuildHint();
}

void TNumberEdit::rebuildHint()
{
    if (!m_autoHint) {
        setToolTip(m_autoHintText);
        return;
    }
    setToolTip(QStringLiteral("%1\n\rBereich: %2...%3 - Voreinstellung: %4")
                   .arg(m_autoHintText)
                   .arg(m_min)
                   .arg(m_max)
                   .arg(m_def));
}

int TNumberEdit::value()
{
    if (text().isEmpty())
        setText(QString::number(m_min));
    return text().toInt();
}

void TNumberEdit::setValue(int value)
{
    setText(QString::number(std::min(value, m_max)));
}

void TNumberEdit::keyPressEvent(QKeyEvent *event)
{
    // Setting the length sets the text again, which puts the cursor at the
    // end: only when it changes.
    const int length = static_cast<int>(QString::number(m_max).size());
    if (maxLength() != length)
        setMaxLength(length);
    const QString typed = event->text();
    if (insertsText(*event) && !std::all_of(typed.cbegin(), typed.cend(), isDigit)) {
        QApplication::beep();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace && text().isEmpty())
        QApplication::beep();
    QLineEdit::keyPressEvent(event);
}

void TNumberEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    QString digits;
    std::copy_if(commit.cbegin(), commit.cend(), std::back_inserter(digits), isDigit);
    if (digits == commit) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QApplication::beep();
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(digits, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

bool TNumberEdit::checkRange()
{
    if (text().isEmpty())
        setText(QString::number(m_min));
    bool ok = false;
    const int v = text().toInt(&ok);
    if (!ok) {
        if (m_dialogs != nullptr)
            m_dialogs->errorBox(QStringLiteral("'%1' is not a valid integer value.").arg(text()));
        setText(QString::number(m_min));
        return false;
    }
    if (m_max <= 0 || (v >= m_min && v <= m_max))
        return true;
    if (m_dialogs != nullptr)
        m_dialogs->errorBox(QStringLiteral("Wert muß zwischen %1 und %2 liegen!").arg(m_min).arg(m_max));
    setText(QString::number(v < m_min ? m_min : m_max));
    return false;
}

void TNumberEdit::focusOutEvent(QFocusEvent *event)
{
    // Switching to another window, opening the context menu or the menu bar
    // only lends the focus for a while: the value is not taken yet.
    const Qt::FocusReason reason = event->reason();
    const bool lent = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
                      || reason == Qt::MenuBarFocusReason;
    if (lent || checkRange()) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

} // namespace z7

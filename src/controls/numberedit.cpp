#include "controls/numberedit.h"

#include "core/dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace z7 {

TNumberEdit::TNumberEdit(QWidget *parent)
    : QLineEdit(QStringLiteral("0"), parent)
{
    setMaxLength(1);
    resize(60, height());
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
    setMaxLength(static_cast<int>(QString::number(m_max).size()));
    const QString typed = event->text();
    const bool shortcut = event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Copy)
                          || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::SelectAll)
                          || event->matches(QKeySequence::Undo);
    if (!typed.isEmpty() && !shortcut) {
        const QChar ch = typed.front();
        const bool passes = ch == u'\b' || ch == u'\r' || ch.isDigit();
        if (!passes || (ch == u'\b' && text().isEmpty()))
            QApplication::beep();
        if (!passes)
            return;
    }
    QLineEdit::keyPressEvent(event);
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
    if (checkRange()) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

} // namespace z7

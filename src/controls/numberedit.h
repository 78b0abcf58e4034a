#pragma once

#include <QLineEdit>

namespace z7 {

class Dialogs;

// A one-line edit for a whole number within a range: only the digits 0-9
// can be typed, pasted or composed, the text is never longer than the
// largest value, and the range is checked when the value is taken: when the
// focus moves to another control of the window (not when the window is
// deactivated or a pop-up menu opens).
class TNumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget *parent = nullptr);

    void setDialogs(Dialogs *dialogs) { m_dialogs = dialogs; }

    int intMin() const { return m_min; }
    int intMax() const { return m_max; }   // 0 turns the range check off
    int intDef() const { return m_def; }
    void setIntMin(int value);
    void setIntMax(int value);
    void setIntDef(int value);
    void setAutoHint(bool on);
    void setAutoHintText(const QString &text);

    // The value; an empty field first takes the lowest value.
    int value();
    // Shows the smaller of value and the largest value (no lower limit).
    void setValue(int value);

    // Runs the check done when the field is left; true when nothing changed.
    bool checkRange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void rebuildHint();

    Dialogs *m_dialogs = nullptr;
    int m_min = 0;
    int m_max = 0;
    int m_def = 0;
    bool m_autoHint = false;
    QString m_autoHintText;
};

} // namespace z7

#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QSlider;

namespace z7 {

class Dialogs;
class TMyButton;
class TMyPanel;
class TNumberEdit;

// The APRS symbol page of the parameter editor: the symbol by number, code
// character or slider, the primary or alternate table, an overlay
// character, both pictures with their names and the composed value.
class SymbolPage : public QWidget
{
    Q_OBJECT
public:
    explicit SymbolPage(QWidget *parent = nullptr);

    void setDialogs(Dialogs *dialogs);

    // Shows a setting value. A value the page cannot show (a number outside
    // 1..94, a table character that is none) stays as it is, with no
    // picture, until a symbol is picked.
    void loadValue(const QString &value);
    // The composed value, or the loaded one while it could not be shown.
    QString value() const { return m_value; }
    bool isAlternate() const;
    bool showsLoadedValueOnly() const { return m_unshowable; }

    // The table buttons, as a click on them.
    void selectTable(bool alternate);

signals:
    // The value to store, whenever it changes.
    void valueChanged(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void refresh();                  // edtSymCodeChange
    void numberChanged(int number);  // nedtSymNrChange, tbarSymCodeChange
    void picked();                   // the operator chose something
    void showPictures(bool primaryShown, bool alternateShown);
    void setValue(const QString &value);

    TNumberEdit *m_number;
    QLineEdit *m_code;
    TMyButton *m_primaryButton;
    TMyPanel *m_primaryPanel;
    QLabel *m_primaryImage;
    QLabel *m_primaryName;
    TMyButton *m_alternateButton;
    TMyPanel *m_alternatePanel;
    QLabel *m_alternateImage;
    QLabel *m_alternateName;
    QLineEdit *m_table;
    QLabel *m_composed;
    QSlider *m_slider;
    QString m_value;
    bool m_unshowable = false;
    bool m_loading = false;
};

} // namespace z7

#pragma once

#include <QPlainTextEdit>
#include <QTextCharFormat>

namespace z7 {

// The terminal's output: styled text items, one paragraph per line (no word
// wrap). Received text and the local echo are appended with
// appendTerminalText(); it follows the end only while the user is there
// without a selection, and keeps at most 300 lines while at the end.
class TerminalView : public QPlainTextEdit
{
    Q_OBJECT
public:
    enum Style { NormalText = 0, DebugText = 1, LinkStatus = 2, TxText = 3, RxText = 4 };
    static constexpr int maxLines = 300;

    explicit TerminalView(QWidget *parent = nullptr);

    void appendTerminalText(const QString &text, Style style);

    static QTextCharFormat styleFormat(Style style);
    // The style of a character format made by styleFormat().
    static int styleOf(const QTextCharFormat &format);

    bool isAtEnd() const;

private:
    void flush(QString &pending, Style style);
    int trimOldLines();

    QTextCharFormat m_formats[5];
};

} // namespace z7

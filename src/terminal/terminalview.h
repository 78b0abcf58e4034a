#pragma once

#include <QPlainTextEdit>
#include <QTextCharFormat>

namespace z7 {

// The terminal's output: styled text items, one paragraph per line (no word
// wrap). Received text and the local echo are appended with
// appendTerminalText(); it follows the end only while the user is there
// without a selection. It keeps at most maxLines lines while at the end, and
// at most maxLinesHeld while the user reads further up, where it stays on
// the lines it shows. A line longer than maxLineLength characters (a stream
// without line ends) goes on in a new line.
class TerminalView : public QPlainTextEdit
{
    Q_OBJECT
public:
    enum Style { NormalText = 0, DebugText = 1, LinkStatus = 2, TxText = 3, RxText = 4 };
    static constexpr int maxLines = 300;
    static constexpr int maxLinesHeld = 3000;
    static constexpr int maxLineLength = 1000;

    explicit TerminalView(QWidget *parent = nullptr);

    void appendTerminalText(const QString &text, Style style);

    static QTextCharFormat styleFormat(Style style);
    // The style of a character format made by styleFormat().
    static int styleOf(const QTextCharFormat &format);

    bool isAtEnd() const;

private:
    struct Trimmed
    {
        int lines = 0;
        int characters = 0;
        Trimmed &operator+=(const Trimmed &more)
        {
            lines += more.lines;
            characters += more.characters;
            return *this;
        }
    };

    void flush(QString &pending, Style style);
    // Removes the lines before the last `keep` ones.
    Trimmed trimOldLines(int keep);

    QTextCharFormat m_formats[5];
};

} // namespace z7

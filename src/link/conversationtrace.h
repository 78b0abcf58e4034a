#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>

#include <functional>

namespace z7 {

class EventLog;
class ModemLink;

// Hides what follows the words AESKEY and PASSKEY (in any case): the AES
// key on its way to the modem and the Bluetooth pass key both ways ("BT
// PASSKEY 1234", "Bluetooth passkey: 1234"). It works byte by byte, so a key
// split across chunks, or typed one key at a time on the terminal, is
// hidden all the same. One mask per direction.
//
// What the modem sends ends its key with the line. What is sent to it ends
// its key with the command: everything up to the next command frame (ESC)
// but the line ends is hidden, so a key with a line break inside (one copied
// with it) is hidden whole, however many lines it runs to.
class SecretMask
{
public:
    static const QByteArray marker;   // stands for the hidden bytes, once per secret

    enum class KeyEnd { LineEnd, NextCommand };
    explicit SecretMask(KeyEnd keyEnd = KeyEnd::LineEnd)
        : m_keyEnd(keyEnd)
    {
    }

    QByteArray pass(const QByteArray &bytes);

private:
    enum class State { Plain, AfterWord, Secret };

    bool endsKey(char byte) const;

    KeyEnd m_keyEnd;
    State m_state = State::Plain;
    QByteArray m_recent;   // the last plain bytes, upper case, for the words
};

// The bytes a link session carries both ways, written to
// log/trace-<date-time>.txt as a support engineer reads them: one line per
// direction change (and after a pause of a second or a long run), each with
// its time to the millisecond and "TX" (to the modem) or "RX" (from it),
// control bytes as the terminal shows them (^M, ^[), "$", "^" and bytes
// above 127 as [$XX]. Keys are masked before they reach the file. A trace
// ends when the link closes, or once it has grown to maxTraceBytes, which it
// says in its last line; the newest keptTraces traces are kept.
class ConversationTrace : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 maxTraceBytes = 4 * 1024 * 1024;
    static constexpr int keptTraces = 20;
    static constexpr int maxLineBytes = 1000;   // a run that would grow past it goes on in a new line
    static constexpr qint64 pauseMs = 1000;     // so does a run after a pause

    // Installs itself on the link; a file begins with the first byte of a
    // link session and ends when the link closes.
    ConversationTrace(ModemLink &link, QString folder, EventLog &eventLog, QObject *parent = nullptr);
    ~ConversationTrace() override;

    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    const QString &folder() const { return m_folder; }
    // The file of the running link session; empty between sessions.
    QString fileName() const { return m_file.isOpen() ? m_file.fileName() : QString(); }

    void sent(const QByteArray &bytes);
    void received(const QByteArray &bytes);
    void end();

    // Bytes in the printable form of a trace line.
    static QByteArray printable(const QByteArray &bytes);

private:
    enum class Direction { None, Sent, Received };

    void record(Direction direction, const QByteArray &bytes);
    bool begin();
    void write(const QByteArray &text);
    void removeOldTraces();

    ModemLink &m_link;
    QString m_folder;
    EventLog &m_eventLog;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    QFile m_file;
    bool m_full = false;
    qint64 m_written = 0;
    Direction m_direction = Direction::None;
    qint64 m_lineBytes = 0;
    QDateTime m_lastByte;
    SecretMask m_sentMask{SecretMask::KeyEnd::NextCommand};
    SecretMask m_receivedMask{SecretMask::KeyEnd::LineEnd};
};

} // namespace z7

/*
 * Writes the traffic of a link session to a text file, with secrets replaced before anything is
 * formatted. Each chunk runs through the mask of its direction, then through record(), which opens
 * the file on the first visible bytes, decides whether a new line starts and hands the text to
 * write(). The size limit or a file error sets m_full, which silences the trace until end() clears
 * it. The two masks keep state between chunks, so chunks must arrive in the order they crossed the
 * link.
 */
#include "link/conversationtrace.h"

#include "core/eventlog.h"
#include "core/fileutil.h"
#include "link/modemlink.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace z7 {

namespace {
// Compared with upper-cased bytes, so a word added here must be upper case.
constexpr std::array<const char *, 2> secretWords = {"AESKEY", "PASSKEY"};
// The length of PASSKEY. m_recent keeps no more bytes than this, so a longer word would never
// match unless this grows with it.
constexpr qsizetype longestWord = 7;

bool endsLine(char byte)
{
    return byte == '\r' || byte == '\n' || byte == '\x1b' || byte == '\0';
}

bool isUpperable(char byte)
{
    return byte >= 'a' && byte <= 'z';
}

const QString timeFormat = QStringLiteral("HH:mm:ss.zzz");
} // namespace

const QByteArray SecretMask::marker = "<masked>";

// Copies plain bytes and watches the last seven for a secret word; the word itself has been copied
// by the time it matches. "PASSKEY: 1234" and a CR come out as "PASSKEY: <masked>" and the CR: the
// colon and space pass, the 1 becomes the marker, 2 to 4 add nothing. The state outlives the call,
// which is what hides a key split over chunks.
QByteArray SecretMask::pass(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        switch (m_state) {
        case State::Plain:
            out += byte;
            // A corrected typing error must not hide the word: AESKEX, backspace, Y leaves AESKEY
            // in m_recent.
            if (byte == '\b' || byte == '\x7f') {
                m_recent.chop(1);   // typed and taken back
                continue;
            }
            m_recent += isUpperable(byte) ? static_cast<char>(byte - 'a' + 'A') : byte;
            if (m_recent.size() > longestWord)
                m_recent.remove(0, m_recent.size() - longestWord);
            if (std::any_of(secretWords.begin(), secretWords.end(),
                            [this](const char *word) { return m_recent.endsWith(word); })) {
                m_recent.clear();
                m_state = State::AfterWord;
            }
            continue;
        case State::AfterWord:
            if (byte == ' ' || byte == ':' || byte == '\t') {
                out += byte;
            } else if (endsLine(byte)) {
                out += byte;
                m_state = State::Plain;
            } else {
                out += marker;
                m_state = State::Secret;
            }
            continue;
        case State::Secret:
            // This test comes before the line end test: for a key that ends with the line, CR must
            // lead back to Plain, while for a sent key it is merely shown.
            if (endsKey(byte)) {
                out += byte;
                m_state = State::Plain;
            } else if (endsLine(byte)) {
                out += byte;   // the line ends show; what follows them stays hidden
            }
            continue;
        }
    }
    return out;
}

bool SecretMask::endsKey(char byte) const
{
    return m_keyEnd == KeyEnd::LineEnd ? endsLine(byte) : byte == '\x1b';
}

// The link must outlive this object, whose destructor still calls it. linkStateChanged(false) also
// comes after a failed connect; end() then finds no open file and just resets the state.
ConversationTrace::ConversationTrace(ModemLink &link, QString folder, EventLog &eventLog, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_folder(std::move(folder))
    , m_eventLog(eventLog)
{
    m_link.setTrace(this);
    connect(&m_link, &ModemLink::linkStateChanged, this, [this](bool open) {
        if (!open)
            end();
    });
}

ConversationTrace::~ConversationTrace()
{
    // Detach first, so that the link holds no pointer to a trace that is going away.
    m_link.setTrace(nullptr);
    end();
}

// Carriage return (13) becomes ^M, as 13 + 64 is the code of M; byte 0xE4 becomes [$E4]. A literal
// $ or ^ is written in hex too, otherwise it could not be told from the notation.
QByteArray ConversationTrace::printable(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (const char byte : bytes) {
        // Plain char may be signed, and 0xE4 would then be negative and pass for a control byte.
        const auto code = static_cast<unsigned char>(byte);
        if (code < 32) {
            text += '^';
            text += static_cast<char>(code + 64);
        } else if (code == 127) {
            text += "^?";
        } else if (code > 127 || byte == '$' || byte == '^') {
            text += "[$";
            text += hex[code >> 4];
            text += hex[code & 15];
            text += ']';
        } else {
            text += byte;
        }
    }
    return text;
}

void ConversationTrace::sent(const QByteArray &bytes)
{
    // The mask runs even when the trace is full or its file could not be opened, so its state
    // keeps step with the traffic.
    record(Direction::Sent, m_sentMask.pass(bytes));
}

void ConversationTrace::received(const QByteArray &bytes)
{
    record(Direction::Received, m_receivedMask.pass(bytes));
}

void ConversationTrace::record(Direction direction, const QByteArray &bytes)
{
    // A chunk that is hidden entirely comes out of the mask empty; it opens no file and starts no
    // line.
    if (bytes.isEmpty() || m_full || (!m_file.isOpen() && !begin()))
        return;
    const QDateTime now = m_now();
    const QByteArray text = printable(bytes);
    // Lengths are those of the printable text: 950 on the line plus 60 more starts a new one. A
    // chunk is never split, so a single long chunk can still exceed the limit. After begin() the
    // direction is None, which forces a new line for the first chunk.
    const bool newLine = direction != m_direction || m_lineBytes + text.size() > maxLineBytes
                         || m_lastByte.msecsTo(now) >= pauseMs;
    QByteArray out;
    if (newLine) {
        out = '\n' + now.toString(timeFormat).toLatin1() + (direction == Direction::Sent ? " TX " : " RX ");
        m_direction = direction;
        m_lineBytes = 0;
    }
    out += text;
    m_lineBytes += text.size();
    m_lastByte = now;
    write(out);
}

bool ConversationTrace::begin()
{
    if (m_full)
        return false;
    removeOldTraces();
    const QDateTime started = m_now();
    const QString stamp = started.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    makePrivateFolder(m_folder);
    // Two link sessions in one second get a number after the time.
    QString name = QDir(m_folder).filePath(QStringLiteral("trace-%1.txt").arg(stamp));
    // Tries the suffixes 2 to 99. If even the last is taken, NewOnly makes the open fail rather
    // than overwrite a trace.
    for (int n = 2; QFile::exists(name) && n < 100; ++n)
        name = QDir(m_folder).filePath(QStringLiteral("trace-%1-%2.txt").arg(stamp).arg(n));
    m_file.setFileName(name);
    if (!openPrivateFile(m_file, QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_eventLog.addEventError(QStringLiteral("TRACE: cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
        m_full = true;   // no second try until the link closes
        return false;
    }
    m_written = 0;
    m_direction = Direction::None;
    m_lastByte = started;
    // No line break at the end: record() puts one in front of each line it starts.
    write("Z7config conversation trace of " + m_link.comLanInfo().toLatin1() + ", started "
          + started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1()
          + "\nTX: to the modem, RX: from the modem. Control bytes as ^M, ^J, ^[ ...; $, ^ and bytes above 127 as [$XX]; "
            "AES keys and pass keys as "
          + SecretMask::marker + ".");
    // Writing the heading can itself fail and close the file.
    return m_file.isOpen();
}

void ConversationTrace::write(const QByteArray &text)
{
    static const QByteArray stopped =
        "\n[the trace stops here: it has reached " + QByteArray::number(maxTraceBytes / (1024 * 1024)) + " MiB]\n";
    // Room for the closing note is held back on each write, so the note still fits under the
    // limit. The text that would cross it is dropped whole.
    if (m_written + text.size() + stopped.size() > maxTraceBytes) {
        m_file.write(stopped);
        m_file.close();
        m_full = true;
        return;
    }
    // Flushed each time, so that what was recorded is not left in the program's buffer if it
    // crashes.
    if (m_file.write(text) != text.size() || !m_file.flush()) {
        m_eventLog.addEventError(QStringLiteral("TRACE: writing %1 failed: %2").arg(m_file.fileName(), m_file.errorString()));
        m_file.close();
        m_full = true;
        return;
    }
    m_written += text.size();
}

void ConversationTrace::end()
{
    if (m_file.isOpen()) {
        m_file.write("\n" + m_now().toString(timeFormat).toLatin1() + " the link closed\n");
        m_file.close();
    }
    // Lets the next link session try a file again, and the fresh masks below keep an unfinished
    // secret from hiding the start of that session.
    m_full = false;
    m_direction = Direction::None;
    m_sentMask = SecretMask(SecretMask::KeyEnd::NextCommand);
    m_receivedMask = SecretMask(SecretMask::KeyEnd::LineEnd);
}

// Makes room for the trace about to begin: the oldest go.
void ConversationTrace::removeOldTraces()
{
    QDir dir(m_folder);
    const QStringList traces =
        dir.entryList({QStringLiteral("trace-*.txt")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    // The time stamp in the name makes name order age order, to the second. With 22 traces, i runs
    // from 0 to 2 and leaves 19, so the new one makes 20.
    for (qsizetype i = 0; i + keptTraces - 1 < traces.size(); ++i)
        dir.remove(traces.at(i));
}

} // namespace z7

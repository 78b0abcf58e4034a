/*
 * Finds out which modem is on the link by sending a fixed series of commands and parsing the
 * collected answers into the shared record. Ticks drive a small state machine: connect if needed,
 * let earlier answers settle, send the frames with pauses, wait for the prompts, parse, and report
 * to the callback given to detect(). Missing answers do not stop the parse, so a partial record is
 * possible. The modem counts as detected when its model letter is in the model table.
 */
#include "modemcmd/identification.h"

#include "core/eventlog.h"
#include "core/modeltable.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "link/modemlink.h"
#include "link/transport.h"

#include <QRegularExpression>

namespace z7 {

namespace {
// Type 0 marks the model as unknown, and parse() relies on it to decide whether a modem was
// detected.
void resetModel(TModemData &data)
{
    data.bytKvtTyp = 0;
    data.achrKvtTyp = unidentifiedLetter;
    data.astrKvtTyp = "unknown";
    data.astrFlashFileExt.clear();
}

QString lineStartingWith(const QString &prefix, const QStringList &lines)
{
    const int at = indexOfPrefix(prefix, lines);
    return at < 0 ? QString() : lines[at];
}

void applyRecord(QChar record, const QString &value, quint32 idMask, TModemData &data)
{
    switch (record.unicode()) {
    case u'0': {
        const QString letter = value.toUpper();
        if (letter.isEmpty())
            return;
        // A later model record replaces an earlier one whole, so the record
        // never names one model with another one's type.
        resetModel(data);
        data.achrKvtTyp = static_cast<char>(letter.front().unicode() & 0xFF);
        // The value must be exactly one letter to match. A value such as "XY" keeps 'X' for the
        // log line, but the type stays 0 and the name "unknown".
        const ModelInfo *model = letter.size() == 1 ? modelOfLetter(data.achrKvtTyp) : nullptr;
        if (model) {
            data.bytKvtTyp = model->type;
            data.astrKvtTyp = model->name;
            data.astrFlashFileExt = model->firmwareExtension;
        }
        return;
    }
    case u'1':
        data.astrKvtFirmVer = toModem(value.trimmed());
        return;
    case u'2':
        data.astrKvtBiosVer = toModem(value.trimmed());
        return;
    case u'3':
        data.astrKvtFirmAttr = toModem(value.trimmed());
        return;
    case u'7': {
        bool ok = false;
        // At most eight hex digits are read, which fit 32 bits. For example, "0000000C" with a
        // mask of 5 gives 9. A value that is not a hex number leaves carId as it was.
        const quint32 word = value.left(8).toUInt(&ok, 16);
        if (ok && !value.isEmpty())
            data.carId = word ^ idMask;
        return;
    }
    default:
        return;
    }
}
} // namespace

// The serial number and key are overwritten even when their lines are missing, while the version
// fields change only for records that are present. The caller therefore has to reset the version
// and model fields beforehand, as startFrames() does.
IdentificationResult parseIdentification(const QByteArray &answer, quint32 idMask, TModemData &data)
{
    IdentificationResult result;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    result.lines = fromModem(answer).split(lineBreak);

    data.astrKvtSerNr = toModem(textAfterSeparators(lineStartingWith(QStringLiteral("Serial number: "), result.lines), u' ', 2).trimmed());
    // The answer can follow the prompt on the same line, which puts one more space in front of the
    // key; hence three separators here and two in the form without a prompt.
    QString key = textAfterSeparators(lineStartingWith(QStringLiteral("cmd: Bluetooth passkey: "), result.lines), u' ', 3).trimmed();
    if (key.isEmpty())
        key = textAfterSeparators(lineStartingWith(QStringLiteral("Bluetooth passkey: "), result.lines), u' ', 2).trimmed();
    // Without a reported key the last eight characters of the serial number are used: "1234567890"
    // gives "34567890".
    data.astrBtKey = key.isEmpty() ? data.astrKvtSerNr.right(8) : toModem(key);

    const QString versions = lineStartingWith(QStringLiteral("cmd: #0:"), result.lines);
    if (versions.isEmpty())
        return result;
    QString text = versions.mid(5).trimmed();
    // Each pass removes one record from the front. From "#0:X#1:2.10" the first pass takes record
    // 0 with value "X" and leaves "#1:2.10"; the second takes record 1 with "2.10" and leaves
    // nothing. A value runs to the next '#', so it may contain colons itself.
    while (text.contains(u'#')) {
        const qsizetype hash = text.indexOf(u'#');
        const QChar record = hash + 1 < text.size() ? text[hash + 1] : QChar();
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0)
            break;
        text.remove(0, colon + 1);
        const qsizetype next = text.indexOf(u'#');
        const QString value = next < 0 ? text : text.left(next);
        text.remove(0, value.size());
        if (!record.isDigit()) {
            // A malformed record ends the parse; what came before it stands.
            result.error = QStringLiteral("Identification: version record \"%1\" has no record number; "
                                          "the records after it were not read.")
                               .arg(printableText(QString(record) + u':' + value));
            break;
        }
        applyRecord(record, value, idMask, data);
    }
    return result;
}

namespace {
// The identification sequence: each frame, then the time until the next.
struct Frame
{
    const char *command;
    int pauseMs;
};
constexpr Frame frames[] = {{"Q", 100},      {"Q", 100},        {"Q", 100},         {"PT", 100},  {"TERM 0", 100},
                            {"ST 0", 100},   {"VER ##", 100},   {"SYS SERN", 100},  {"BT PASSKEY", 250}};
constexpr int framesCount = static_cast<int>(std::size(frames));
// "AT" and "AT&Q" go first, each a line the modem answers.
constexpr int linesSent = framesCount + 2;
} // namespace

ModemIdentifier::ModemIdentifier(ModemLink &link, TModemData &record, EventLog &eventLog, quint32 idMask,
                                 QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_record(record)
    , m_eventLog(eventLog)
    , m_idMask(idMask)
{
}

// The session must outlive the run, as only its address is kept. The callback gets true only if a
// known model was parsed.
void ModemIdentifier::detect(ModemSession &session, std::function<void(bool)> done)
{
    m_session = &session;
    m_done = std::move(done);
    m_detected = false;
    m_answersMissing = false;
    m_connectStarted = false;
    m_nextFrame = 0;
    m_step = Step::Connect;
    session.run(*this, tickMs);
}

void ModemIdentifier::act()
{
    ModemSession &session = *m_session;
    switch (m_step) {
    case Step::Connect:
        // The flag limits a run to one connection attempt. If the link is still closed once
        // connecting is over, the run ends as not detected.
        if (!m_link.isModemOpen() && !m_connectStarted) {
            m_connectStarted = true;
            m_link.connectModem();
        }
        if (m_link.isConnecting())
            return;
        if (!m_link.isModemOpen()) {
            m_step = Step::Done;
            return;
        }
        m_step = Step::Settle;
        // Prompts still due from earlier commands would be counted as answers to this sequence, so
        // the line has to settle before anything is sent.
        session.wait().waitForSettled(session, settleTimeoutMs / tickMs);
        return;
    case Step::Settle:
        startFrames();
        return;
    case Step::Frames:
        if (session.nowMs() >= m_nextFrameAt)
            sendNextFrame();
        return;
    case Step::Answers:
        // Each line sent should bring one prompt, so 9 prompts out of 11 mean 2 missing. This is
        // logged and remembered, and the text that did come is parsed all the same.
        if (const qsizetype missing = linesSent - session.answer().count("\r\ncmd: "); missing > 0) {
            m_answersMissing = true;
            m_eventLog.addEventError(QStringLiteral("IDENTIFY: %1 answers of the modem had not come %2 ms after the last command")
                                         .arg(missing)
                                         .arg(answerTimeoutMs));
        }
        [[fallthrough]];
    case Step::Parse:
        parse();
        m_step = Step::Done;
        return;
    case Step::Done:
        break;
    }
    finish(m_detected);
}

// Clears what an earlier modem left in the record, so a value that does not come this time cannot
// be mistaken for the new modem's.
void ModemIdentifier::startFrames()
{
    TModemData &data = m_record;
    resetModel(data);
    data.astrKvtFirmVer = data.astrKvtBiosVer = "unknown";
    data.astrKvtFirmAttr = "-";
    data.astrKvtSerNr.clear();
    data.carId = 0;
    // Has to come before the first send: the Answers step counts prompts over the whole buffer.
    m_session->clearAnswers();
    m_session->send("AT\r", 1);
    m_session->send("AT&Q\r", 1);
    m_nextFrame = 0;
    m_step = Step::Frames;
    sendNextFrame();
}

void ModemIdentifier::sendNextFrame()
{
    if (!m_session->isModemOpen()) {
        m_step = Step::Parse;
        return;
    }
    const Frame &frame = frames[m_nextFrame++];
    m_session->sendCommand(frame.command);
    m_nextFrameAt = m_session->nowMs() + frame.pauseMs;
    if (m_nextFrame < framesCount)
        return;
    // The last frame's pause, then until every answer has come and the line
    // has been quiet for a tick.
    m_step = Step::Answers;
    // The last pause is added to the time limit because this wait starts right after the send,
    // without another Frames tick in between.
    m_session->wait().waitForSettled(*m_session, (frame.pauseMs + answerTimeoutMs) / tickMs);
}

// The modem answered only part of the sequence in time: what came is parsed.
void ModemIdentifier::timedOut()
{
    if (m_step == Step::Settle) {
        m_answersMissing = true;
        m_eventLog.addEventError(QStringLiteral("IDENTIFY: the modem still owed %1 answers after %2 ms; nothing was sent")
                                     .arg(m_session->answersDue())
                                     .arg(settleTimeoutMs));
        m_step = Step::Done;
        return;
    }
    // Only the Settle and Answers steps set a wait, so this runs the Answers step early, with
    // whatever is in the buffer.
    act();
}

void ModemIdentifier::interrupted(Interruption why, const QString &reason)
{
    if (why == Interruption::Overflow)
        m_eventLog.addEventError(QStringLiteral("IDENTIFY: ") + reason);
    // After a lost link what came is still parsed, as the record of that modem.
    m_step = why == Interruption::LinkLost && m_nextFrame > 0 ? Step::Parse : Step::Done;
}

void ModemIdentifier::parse()
{
    TModemData &data = m_record;
    const IdentificationResult result = parseIdentification(m_session->answer(), m_idMask, data);
    m_lines = result.lines;
    if (!result.error.isEmpty())
        m_eventLog.addEventError(result.error);
    if (data.bytKvtTyp == 0)
        m_eventLog.addEventInfo(QStringLiteral("IDENTIFY: no known modem answered (model letter %1)")
                                    .arg(printableText(QString(QChar::fromLatin1(data.achrKvtTyp)))));
    else
        m_eventLog.addEventInfo(QStringLiteral("IDENTIFY: %1 (bios %2 / firmware %3)")
                                    .arg(fromModem(data.astrKvtTyp), fromModem(data.astrKvtBiosVer),
                                         fromModem(data.astrKvtFirmVer)));
    m_aesVisible = bitOf(data.carId, 3);
    emit aesKeyItemVisibilityChanged(m_aesVisible);
    m_detected = data.bytKvtTyp != 0;
}

void ModemIdentifier::finish(bool detected)
{
    // The session and the callback are released before the call, so the callback may start another
    // detection.
    m_session = nullptr;
    if (auto done = std::exchange(m_done, nullptr))
        done(detected);
}

QString ModemIdentifier::modemInfoText() const
{
    const TModemData &data = m_record;
    return QStringLiteral("%1 found (bios:%2 / firmware:%3)\n\rSerial number: %4\n\rBluetooth key: %5")
        .arg(fromModem(data.astrKvtTyp), fromModem(data.astrKvtBiosVer), fromModem(data.astrKvtFirmVer),
             fromModem(data.astrKvtSerNr), fromModem(data.astrBtKey));
}

} // namespace z7

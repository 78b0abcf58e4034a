#include "modemsim/simmodem.h"

#include "core/modeltable.h"

#include <QDateTime>
#include <QTime>

#include <cctype>
#include <cstring>
#include <QRegularExpression>
#include <QTimer>

namespace z7::sim {

namespace {
constexpr char ack = 0x06;
constexpr char nak = 0x15;
constexpr char syn = 0x16;
constexpr char esc = 0x1B;
constexpr int logBlockSize = 256;
const QByteArray prompt = "\r\ncmd: ";

const QMap<QByteArray, QByteArray> defaultStrings = {
    {"MYcall", "N0CALL"},
    {"OFFMessage", "Goodbye"},
    {"PACket APRS COmment", "Z7korvel modem"},
    {"PACket APRS MYcall", "N0CALL-9"},
    {"PACket APRS PAth", "WIDE1-1,WIDE2-1"},
    {"PACket APRS POsition", "5230.00N/01322.00E"},
    {"PACket APRS STatus", "QRV"},
    {"PACket APRS SYmbol", "13"},
    {"PACket Baud", "1200"},
    {"PACket MYAlias", ""},
    {"PACket MYcall", "N0CALL-1"},
    {"PACket Unproto", "CQ VIA WIDE1-1"},
};


QByteArray commandOf(const QByteArray &descriptionLine)
{
    return descriptionLine.left(descriptionLine.indexOf(';')).trimmed();
}
} // namespace

SimModem::SimModem(QObject *parent)
    : QObject(parent)
    , m_table(builtInDescriptionTable())
{
    m_index = DescriptionIndex(m_table);
    factoryReset();
    QByteArray text;
    for (int i = 1; i <= 40; ++i)
        text += QByteArray("2026-12-16 10:") + QByteArray::number(i).rightJustified(2, '0') + " link check ok\r\n";
    log = text + QByteArray("\x80\x81\xfe\xff binary tail \xff\xff", 19);
}

quint8 SimModem::modelType() const
{
    const ModelInfo *model = modelOfLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(identity.modelLetter))));
    return model ? model->type : 0;
}

bool SimModem::knowsCommand(const QByteArray &command) const
{
    const quint8 type = modelType();
    const quint8 asType = type == 8 || type == 10 ? type : 9;   // other models know the common commands
    for (const QByteArray &line : descriptionLines(m_table)) {
        if (commandOf(line) == command)
            return getParameterForModem(line, asType);
    }
    return false;
}

void SimModem::factoryReset()
{
    m_values.clear();
    for (const QByteArray &line : descriptionLines(m_table)) {
        const QByteArray command = commandOf(line);
        const TParaData data = m_index.getParameterData(command);
        if (data.ptype == ptBol || data.ptype == ptRad || data.ptype == ptInt)
            m_values[command] = QByteArray::number(data.intDef);
        else if (data.ptype == ptStr)
            m_values[command] = defaultStrings.value(command);
    }
    m_stored = m_values;
}

int SimModem::sectorSize() const
{
    const int chip = flash.maker << 8 | flash.device;
    switch (chip) {
    case 0x01A4: return 65535;
    case 0x1F5D: return 128;
    case 0x1FD5: return 128;
    case 0x1FDA: return 256;
    case 0x1F5B: return 512;
    case 0x1FA4: return 256;
    default: return 256;
    }
}

QByteArray SimModem::matchCommand(const QByteArray &line) const
{
    QByteArray best;
    const QByteArray lower = line.toLower();
    for (const QByteArray &description : descriptionLines(m_table)) {
        const QByteArray command = commandOf(description);
        const QByteArray candidate = command.toLower();
        const bool matches = lower == candidate || lower.startsWith(candidate + ' ');
        if (matches && command.size() > best.size() && knowsCommand(command))
            best = command;
    }
    return best;
}

SimSession::SimSession(SimModem &modem, QObject *parent)
    : QObject(parent)
    , m_modem(modem)
{
}

void SimSession::send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const int delay = m_modem.faults.answerDelayMs;
    if (delay <= 0) {
        emit output(bytes);
        return;
    }
    // Later answers never overtake earlier ones.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_releaseAt = std::max(now + delay, m_releaseAt);
    QTimer::singleShot(static_cast<int>(m_releaseAt - now), this, [this, bytes] { emit output(bytes); });
}

void SimSession::backToCommands()
{
    m_mode = Mode::Command;
    m_pending.clear();
    m_line.clear();
}

bool SimSession::dropAtStep()
{
    if (m_modem.faults.dropAtTransferStep != m_step)
        return false;
    backToCommands();
    emit dropRequested();
    return true;
}

void SimSession::receive(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        switch (m_mode) {
        case Mode::Command:
            commandByte(bytes[i]);
            break;
        case Mode::FirmwareStart:
        case Mode::FirmwareCount:
        case Mode::FirmwareSectors: {
            // Bytes after the end of the exchange are commands again.
            const QByteArray rest = firmwareBytes(bytes.mid(i));
            if (!rest.isEmpty())
                receive(rest);
            return;
        }
        case Mode::LogStart:
        case Mode::LogBlocks:
            logByte(bytes[i]);
            break;
        }
    }
}

void SimSession::commandByte(char byte)
{
    switch (byte) {
    case '\r':
        runLine(std::exchange(m_line, QByteArray()));
        break;
    case '\n':
        break;
    case '\b':
    case 0x7F:
        m_line.chop(1);
        break;
    default:
        if (m_line.size() < 1024)
            m_line.append(byte);
    }
}

void SimSession::runLine(const QByteArray &line)
{
    const QByteArray text = QByteArray(line).replace(esc, "").trimmed();
    if (text.isEmpty()) {
        if (!m_modem.faults.singlePrompt)
            send(prompt);
        return;
    }
    ++m_commands;
    if (m_modem.faults.dropAfterCommands >= 0 && m_commands > m_modem.faults.dropAfterCommands) {
        emit dropRequested();
        return;
    }
    const SimFaults &faults = m_modem.faults;
    const QByteArray command = m_modem.matchCommand(text);
    if (faults.silentCommands.contains(text) || faults.silentCommands.contains(command))
        return;
    if (faults.refusedCommands.contains(text) || faults.refusedCommands.contains(command)) {
        send("*** ERROR: command refused" + prompt);
        return;
    }
    if (text.compare("UPDATE", Qt::CaseInsensitive) == 0) {
        m_step = 1;
        if (dropAtStep())
            return;
        m_mode = Mode::FirmwareStart;
        send("\r\nFirmware loader ready: ACK starts the update, NAK to exit.\r\n");
        return;
    }
    if (text.compare("sys log get", Qt::CaseInsensitive) == 0) {
        m_step = 1;
        if (dropAtStep())
            return;
        m_mode = Mode::LogStart;
        send("\r\nLog transfer ready: SYN starts it, ESC to exit.\r\n");
        return;
    }
    send(answerFor(text) + prompt);
}

QByteArray SimSession::answerFor(const QByteArray &text)
{
    static const QRegularExpression modeCommand(QStringLiteral("^(AT|AT&Q|Q|PT|SAP|(T|ST|TERM|KVTC|PAC S) \\d+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString upper = QString::fromLatin1(text).toUpper();
    const SimIdentity &id = m_modem.identity;
    if (upper == QStringLiteral("SAP")) {
        m_modem.storeAll();
        return "All parameters stored in non-volatile memory.";
    }
    if (modeCommand.match(upper).hasMatch())
        return {};
    if (upper == QStringLiteral("VER ##")) {
        return "#0:" + QByteArray(1, id.modelLetter) + "#1:" + id.firmware + "#2:" + id.bios + "#3:" + id.attribute
               + "#4:0#7:" + QByteArray::number(id.idWord ^ id.idMask, 16).rightJustified(8, '0').toUpper();
    }
    if (upper == QStringLiteral("SYS SERN"))
        return "System information\r\nSerial number: " + id.serialNumber;
    if (upper.startsWith(QStringLiteral("AESKEY"))) {
        const QByteArray key = text.mid(6).trimmed();
        if (key.isEmpty() || !(text.size() > 6 && text[6] == ' '))
            return "*** BAD ARGUMENT";
        m_modem.setAesKey(key);
        return "AES key loaded.";
    }
    const QByteArray command = m_modem.matchCommand(text);
    if (command.isEmpty())
        return "*** ERROR: unknown command";
    const QByteArray value = text.mid(command.size()).trimmed();
    return value.isEmpty() ? queryAnswer(command) : setCommand(command, value);
}

namespace {
QByteArray unitSuffix(const QByteArray &unit)
{
    if (unit.isEmpty())
        return {};
    if (unit == "s")
        return " sec";
    if (unit == "minutes" || unit == "min")
        return " min";
    if (unit.startsWith("mV"))
        return " " + unit;
    if (unit == "Beacons" || unit == "meters")
        return " " + unit;
    return " (" + unit + ")";
}

QByteArray choiceText(const TParaData &data, int value)
{
    const QList<QByteArray> choices = QByteArray(data.astrInfo).replace("<cr>", "\n").split('\n');
    const qsizetype at = 1 + value - data.intMin;
    if (at < 1 || at >= choices.size())
        return {};
    const QByteArray choice = choices[at];
    return choice.mid(choice.indexOf(':') + 1).trimmed();
}
} // namespace

QByteArray SimSession::queryAnswer(const QByteArray &command) const
{
    const TParaData data = m_modem.descriptions().getParameterData(command);
    const QByteArray value = m_modem.value(command);
    if (command == "BT PASSKEY")
        return "Bluetooth passkey: " + m_modem.identity.passKey;
    if (command == "PACket Baud") {
        if (value == "9600")
            return "PACket Baud: STANDARD 9600 baud (FSK)";
        if (value.toLower() == "r300")
            return "PACket Baud: ROBUST 300 baud";
        if (value.toLower() == "r600")
            return "PACket Baud: ROBUST 600 baud";
        return "PACket Baud: STANDARD 1200 baud (AFSK)";
    }
    switch (data.ptype) {
    case ptBol:
        return command + ": " + (value == "1" ? "ON" : "OFF");
    case ptInt:
        return command + ": " + value + unitSuffix(data.astrUnit);
    case ptRad: {
        const QByteArray text = choiceText(data, value.toInt());
        return command + ": " + value + (text.isEmpty() ? QByteArray() : " (" + text + ")");
    }
    case ptStr:
        if (command == "PACket APRS COmment" || command == "PACket APRS STatus")
            return command + ": >" + value + "<\r\n(up to " + QByteArray::number(data.intMax) + " characters)";
        return command + ": >" + value + "<";
    case ptInf:
        if (command == "BT MAC")
            return command + ": " + m_modem.identity.mac.toHex(':').toUpper();
        if (command == "DAte")
            return command + ": " + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
        if (command == "TIme")
            return command + ": " + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
        return command + ": 3000 Hz";
    case ptNil:
        break;
    }
    return "*** ERROR: unknown command";
}

QByteArray SimSession::setCommand(const QByteArray &command, QByteArray value)
{
    const TParaData data = m_modem.descriptions().getParameterData(command);
    const QByteArray bad = "*** BAD ARGUMENT: " + value;
    bool ok = false;
    switch (data.ptype) {
    case ptInf:
    case ptNil:
        return "*** ERROR: " + command + " is read only";
    case ptBol:
        if (value == "1" || value.toUpper() == "ON")
            value = "1";
        else if (value == "0" || value.toUpper() == "OFF")
            value = "0";
        else
            return bad;
        break;
    case ptInt:
    case ptRad: {
        const int number = value.toInt(&ok);
        if (!ok || number < data.intMin || number > data.intMax)
            return bad;
        value = QByteArray::number(number);
        break;
    }
    case ptStr:
        if (command == "OFFMessage" && value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (value.size() < data.intMin || value.size() > data.intMax)
            return bad;
        if (command == "BT PASSKEY") {
            for (char c : value) {
                if (c < '0' || c > '9')
                    return bad;
            }
            m_modem.identity.passKey = value;
        }
        if (command == "PACket Baud" && !QByteArrayList{"1200", "9600", "r300", "r600"}.contains(value.toLower()))
            return bad;
        break;
    }
    m_modem.setValue(command, value);
    return queryAnswer(command);
}

QByteArray SimSession::firmwareBytes(const QByteArray &bytes)
{
    m_pending += bytes;
    while (!m_pending.isEmpty() && m_mode != Mode::Command) {
        if (m_mode == Mode::FirmwareStart) {
            const char byte = m_pending.front();
            m_pending.remove(0, 1);
            if (byte == nak)
                return leaveLoader();
            if (byte == ack) {
                ++m_step;
                if (dropAtStep())
                    return {};
                const SimFlash &flash = m_modem.flash;
                quint16 date = 0xFFFF;
                if (!flash.erased)
                    date = static_cast<quint16>(flash.date.day() | flash.date.month() << 5 | (flash.date.year() - 1980) << 9);
                QByteArray info;
                info.append(static_cast<char>(flash.maker)).append(static_cast<char>(flash.device));
                info.append(flash.erased ? '\xff' : '\0').append(flash.erased ? '\xff' : '\0');
                info.append(static_cast<char>(date & 0xFF)).append(static_cast<char>(date >> 8));
                send(info);
                m_mode = Mode::FirmwareCount;
            }
            continue;
        }
        if (m_mode == Mode::FirmwareCount) {
            if (m_pending.front() == nak) {
                m_pending.remove(0, 1);
                return leaveLoader();
            }
            if (m_pending.size() < 3)
                return {};
            if (m_pending.front() != ack)
                return leaveLoader();
            m_sectorsTotal = static_cast<unsigned char>(m_pending[1]) << 8 | static_cast<unsigned char>(m_pending[2]);
            m_pending.remove(0, 3);
            ++m_step;
            if (dropAtStep())
                return {};
            m_sectorsDone = 0;
            m_image.clear();
            send(QByteArray(1, ack));
            m_mode = Mode::FirmwareSectors;
            if (m_sectorsTotal == 0) {
                m_modem.setFlashedImage(m_image);
                return leaveLoader();
            }
            continue;
        }
        // A lone NAK where a sector would begin ends the update.
        if (m_pending.size() == 1 && m_pending.front() == nak) {
            m_pending.clear();
            return leaveLoader();
        }
        const int sector = m_modem.sectorSize();
        if (m_pending.size() < sector)
            return {};
        m_image += m_pending.left(sector);
        m_pending.remove(0, sector);
        ++m_sectorsDone;
        ++m_step;
        if (dropAtStep())
            return {};
        if (m_modem.faults.nakAtSector == m_sectorsDone) {
            send(QByteArray(1, nak));
            return leaveLoader();
        }
        send(m_modem.faults.doubleAck ? QByteArray(2, ack) : QByteArray(1, ack));
        if (m_sectorsDone == m_sectorsTotal) {
            m_modem.setFlashedImage(m_image);
            return leaveLoader();
        }
    }
    return {};
}

QByteArray SimSession::leaveLoader()
{
    const QByteArray rest = std::exchange(m_pending, QByteArray());
    backToCommands();
    return rest;
}

void SimSession::logByte(char byte)
{
    if (byte == esc) {
        backToCommands();
        return;
    }
    if (m_mode == Mode::LogStart) {
        if (byte != syn)
            return;
        ++m_step;
        if (dropAtStep())
            return;
        m_blocksTotal = std::max<int>(1, static_cast<int>((m_modem.log.size() + logBlockSize - 1) / logBlockSize));
        m_blocksSent = 0;
        const int count = m_blocksTotal - 1;
        send(QByteArray(1, static_cast<char>(count >> 8)) + QByteArray(1, static_cast<char>(count & 0xFF)));
        m_mode = Mode::LogBlocks;
        return;
    }
    if (byte != ack)
        return;
    ++m_step;
    if (dropAtStep())
        return;
    QByteArray block = m_modem.log.mid(m_blocksSent * logBlockSize, logBlockSize);
    block.append(logBlockSize - block.size(), '\0');
    send(block);
    if (++m_blocksSent == m_blocksTotal)
        backToCommands();
}

} // namespace z7::sim

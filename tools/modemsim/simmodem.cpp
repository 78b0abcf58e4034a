/*
 * Keeps the modem's settings as text in two maps, current and stored, filled from the shared
 * parameter table and filtered by what the model letter allows. Sessions first resolve a typed
 * line with matchCommand(), whose result has the table's spelling and so fits the map keys, then
 * read or change the value. A finished firmware transfer comes in through setFlashedImage(), which
 * may also move the flash date that the loader reports next time.
 */
#include "modemsim/simmodem.h"

#include "core/modeltable.h"

#include <cctype>

namespace z7::sim {

namespace {
// Keys must be spelled exactly as in the table, letter case included, because factoryReset() looks
// them up by the table's command. A text setting without an entry here starts empty.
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

// The mask bits of every model that has settings: a model without settings
// of its own knows the commands that every such model knows.
quint8 commonMask()
{
    quint8 bits = 0;
    for (const ModelInfo &model : allModels())
        bits |= model.parameterMaskBit;
    return bits;
}
} // namespace

SimModem::SimModem(QObject *parent)
    : QObject(parent)
    , m_table(SimParameterTable::builtIn())
{
    factoryReset();
    QByteArray text;
    for (int i = 1; i <= 40; ++i)
        text += QByteArray("2026-12-16 10:") + QByteArray::number(i).rightJustified(2, '0') + " link check ok\r\n";
    log = text + QByteArray("\x80\x81\xfe\xff binary tail \xff\xff", 19);
}

void SimModem::setLine(const SimLine &line)
{
    m_line = line;
    emit lineChanged();
}

// Either letter case is accepted. A letter that the model table lacks gives type 0.
quint8 SimModem::modelType() const
{
    const ModelInfo *model = modelOfLetter(static_cast<char>(std::toupper(static_cast<unsigned char>(identity.modelLetter))));
    return model ? model->type : 0;
}

// For a model without mask bits of its own, the setting must carry all the common bits, not just
// one: with common bits 0x05, mask 0x05 passes and 0x01 does not.
bool SimModem::knows(const SimParameter &parameter) const
{
    const ModelInfo *model = modelOfType(modelType());
    if (model && model->parameterMaskBit != 0)
        return (parameter.mask & model->parameterMaskBit) != 0;
    const quint8 common = commonMask();
    return (parameter.mask & common) == common;
}

bool SimModem::knowsCommand(const QByteArray &command) const
{
    const SimParameter *parameter = m_table.find(command);
    return parameter && knows(*parameter);
}

// Overwrites the stored values too, so a power cycle afterwards cannot bring the old ones back.
// Info and Unknown entries get no value, and value() returns an empty array for them. Identity,
// flash, log and AES key stay as they are.
void SimModem::factoryReset()
{
    m_values.clear();
    for (const SimParameter &parameter : m_table.parameters()) {
        switch (parameter.kind) {
        case SimKind::Switch:
        case SimKind::Choice:
        case SimKind::Range:
            m_values[parameter.command] = QByteArray::number(parameter.def);
            break;
        case SimKind::Text:
            m_values[parameter.command] = defaultStrings.value(parameter.command);
            break;
        case SimKind::Info:
        case SimKind::Unknown:
            break;
        }
    }
    m_stored = m_values;
}

void SimModem::setFlashedImage(const QByteArray &image)
{
    m_flashed = image;
    emit flashed();
    if (image.size() < 16)
        return;
    // The date half of the stamp: day in bits 0-4, month 5-8, year - 1980 9-15.
    const auto word = static_cast<quint16>(static_cast<unsigned char>(image[14]) | static_cast<unsigned char>(image[15]) << 8);
    // Bytes 2F 58 give 0x582F: year 1980 + 44, month 1, day 15. Erased bytes FF FF give month 15,
    // which is no valid date, so the flash keeps its former date and erased state.
    const QDate date(1980 + (word >> 9), (word >> 5) & 0x0F, word & 0x1F);
    if (date.isValid()) {
        flash.date = date;
        flash.erased = false;
    }
}

// Maker and device form one key: 0x1F and 0xDA make 0x1FDA, thus 256 bytes. The loader asks again
// for each sector, so the chip should not change during an update.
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
    const SimParameter *best = nullptr;
    for (const SimParameter &parameter : m_table.parameters()) {
        const qsizetype size = parameter.command.size();
        const bool matches = line.size() == size || (line.size() > size && line[size] == ' ');
        // The model check is part of the match, so a longer command that this model lacks does not
        // hide a shorter one it knows. Of equally long matches the first in the table stays.
        if (matches && line.left(size).compare(parameter.command, Qt::CaseInsensitive) == 0
            && (!best || size > best->command.size()) && knows(parameter))
            best = &parameter;
    }
    return best ? best->command : QByteArray();
}

} // namespace z7::sim

/*
 * Builds the modem's text answers for reading and changing a setting. Both entry points choose by
 * the parameter's kind, with a few commands handled by name. A change is checked, brought into a
 * standard form and stored, and is then answered with the same report a query would give, so the
 * two cannot differ in wording.
 */
#include "modemsim/simanswers.h"

#include "modemsim/simmodem.h"

#include <QDate>
#include <QTime>

namespace z7::sim {

namespace {
// Seconds and minutes are abbreviated; voltages, beacon counts and distances
// follow the number; any other unit stands in brackets after it.
QByteArray unitText(const QByteArray &unit)
{
    if (unit.isEmpty())
        return {};
    if (unit == "s")
        return " sec";
    if (unit == "minutes" || unit == "min")
        return " min";
    // Matches by prefix, so units that merely begin with mV also go without brackets.
    if (unit.startsWith("mV") || unit == "Beacons" || unit == "meters")
        return " " + unit;
    return " (" + unit + ")";
}

// The firmware's packet baud rates: what is set, and how it is reported.
struct BaudForm
{
    const char *value;
    const char *report;
};
// The first entry doubles as the fallback when a stored value matches none, so its position
// matters.
constexpr BaudForm baudForms[] = {
    {"1200", "STANDARD 1200 baud (AFSK)"},
    {"9600", "STANDARD 9600 baud (FSK)"},
    {"r300", "ROBUST 300 baud"},
    {"r600", "ROBUST 600 baud"},
};

// Ignores case, so "R300" finds "r300". Null means an unknown rate, which changeSetting() uses to
// reject a value.
const BaudForm *baudForm(const QByteArray &value)
{
    for (const BaudForm &form : baudForms) {
        if (value.compare(form.value, Qt::CaseInsensitive) == 0)
            return &form;
    }
    return nullptr;
}

// Texts the firmware shows with the room left for them, on a line of its own.
bool reportsRoom(const QByteArray &command)
{
    return command == "PACket APRS COmment" || command == "PACket APRS STatus";
}

// Date and time come from the host's clock at each query; an Info command not named here gets the
// fixed text at the end.
QByteArray infoValue(const SimModem &modem, const QByteArray &command)
{
    if (command == "BT MAC")
        return modem.identity.mac.toHex(':').toUpper();
    if (command == "DAte")
        return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    if (command == "TIme")
        return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
    return "3000 Hz";
}

// True for an empty text as well; the caller checks the length first.
bool allDigits(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
} // namespace

QByteArray reportSetting(const SimModem &modem, const SimParameter &parameter)
{
    const QByteArray &command = parameter.command;
    const QByteArray value = modem.value(command);
    const QByteArray name = command + ": ";
    // The passkey is read from the identity, not from the stored settings, which is why
    // changeSetting() writes it there too.
    if (command == "BT PASSKEY")
        return "Bluetooth passkey: " + modem.identity.passKey;
    if (command == "PACket Baud") {
        const BaudForm *form = baudForm(value);
        return name + (form ? form : &baudForms[0])->report;
    }
    switch (parameter.kind) {
    case SimKind::Switch:
        return name + (value == "1" ? "ON" : "OFF");
    case SimKind::Range:
        return name + value + unitText(parameter.unit);
    case SimKind::Choice: {
        // The names are indexed from the parameter's minimum: with a minimum of 1, value 3 takes
        // choices[2]. A value without a name is reported as the bare number.
        const qsizetype at = value.toInt() - parameter.min;
        if (at < 0 || at >= parameter.choices.size() || parameter.choices[at].isEmpty())
            return name + value;
        return name + value + " (" + parameter.choices[at] + ")";
    }
    case SimKind::Text:
        if (reportsRoom(command))
            return name + '>' + value + "<\r\n(up to " + QByteArray::number(parameter.max) + " characters)";
        return name + '>' + value + '<';
    case SimKind::Info:
        return name + infoValue(modem, command);
    case SimKind::Unknown:
        break;
    }
    return "*** ERROR: unknown command";
}

QByteArray changeSetting(SimModem &modem, const SimParameter &parameter, QByteArray value)
{
    const QByteArray &command = parameter.command;
    // Built before the value is altered, so the error repeats the argument as it was received.
    const QByteArray bad = "*** BAD ARGUMENT: " + value;
    switch (parameter.kind) {
    case SimKind::Info:
    case SimKind::Unknown:
        return "*** ERROR: " + command + " is read only";
    case SimKind::Switch:
        if (value == "1" || value.compare("ON", Qt::CaseInsensitive) == 0)
            value = "1";
        else if (value == "0" || value.compare("OFF", Qt::CaseInsensitive) == 0)
            value = "0";
        else
            return bad;
        break;
    case SimKind::Range:
    case SimKind::Choice: {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok || number < parameter.min || number > parameter.max)
            return bad;
        // Writing the number back drops leading zeros and a plus sign: "007" is stored as "7".
        value = QByteArray::number(number);
        break;
    }
    case SimKind::Text:
        // The shut-down message is given in double quotes, so it may hold blanks at its ends.
        if (command == "OFFMessage" && value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (value.size() < parameter.min || value.size() > parameter.max)
            return bad;
        if (command == "BT PASSKEY") {
            if (!allDigits(value))
                return bad;
            modem.identity.passKey = value;
        }
        // The rate is stored as it was typed; the lookup ignores case when it is reported.
        if (command == "PACket Baud" && !baudForm(value))
            return bad;
        break;
    }
    // Reached only by accepted values, so a rejected one leaves the old setting in place.
    modem.setValue(command, value);
    return reportSetting(modem, parameter);
}

} // namespace z7::sim

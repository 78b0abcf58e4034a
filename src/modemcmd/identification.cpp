#include "modemcmd/identification.h"

#include "core/delay.h"
#include "core/eventlog.h"
#include "core/modeltable.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "link/modemlink.h"

#include <QRegularExpression>
#include <QScopedValueRollback>

namespace z7 {

namespace {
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

IdentificationResult parseIdentification(const QByteArray &answer, quint32 idMask, TModemData &data)
{
    IdentificationResult result;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    result.lines = fromModem(answer).split(lineBreak);

    data.astrKvtSerNr = toModem(textAfterSeparators(lineStartingWith(QStringLiteral("Serial number: "), result.lines), u' ', 2).trimmed());
    QString key = textAfterSeparators(lineStartingWith(QStringLiteral("cmd: Bluetooth passkey: "), result.lines), u' ', 3).trimmed();
    if (key.isEmpty())
        key = textAfterSeparators(lineStartingWith(QStringLiteral("Bluetooth passkey: "), result.lines), u' ', 2).trimmed();
    data.astrBtKey = key.isEmpty() ? data.astrKvtSerNr.right(8) : toModem(key);

    const QString versions = lineStartingWith(QStringLiteral("cmd: #0:"), result.lines);
    if (versions.isEmpty())
        return result;
    QString text = versions.mid(5).trimmed();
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

ModemIdentifier::ModemIdentifier(ModemLink &link, EventLog &eventLog, quint32 idMask, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_eventLog(eventLog)
    , m_idMask(idMask)
{
    connect(&m_link, &ModemLink::connectAttempted, this, &ModemIdentifier::identifyModem);
}

void ModemIdentifier::identifyModem()
{
    if (!m_link.isModemOpen())
        return;
    // Run inside the job that asked for it, or as a job of its own (after
    // "con modem" or the terminal connected).
    ModemConversation &conversation = m_link.conversation();
    const ConversationScope ownJob(conversation, QStringLiteral("IDENTIFY"));
    if (!ownJob.granted() && !m_insideJob) {
        m_eventLog.addEventError(QStringLiteral("IDENTIFY: not started, the modem is busy (%1)").arg(conversation.job()));
        return;
    }
    TModemData &data = m_link.ModemData;
    resetModel(data);
    data.astrKvtFirmVer = data.astrKvtBiosVer = "unknown";
    data.astrKvtFirmAttr = "-";
    data.astrKvtSerNr.clear();
    data.carId = 0;

    m_link.startLogModemAns();
    m_link.sendModemRaw("AT\r");
    m_link.sendModemRaw("AT&Q\r");
    const std::pair<const char *, int> steps[] = {{"Q", 100},      {"Q", 100},    {"Q", 100},
                                                  {"PT", 100},     {"TERM 0", 100}, {"ST 0", 100},
                                                  {"VER ##", 100}, {"SYS SERN", 100}, {"BT PASSKEY", 250}};
    for (const auto &[command, waitMs] : steps) {
        if (!m_link.isModemOpen())
            break;
        m_link.sendModemCmd(command);
        delayWithMessages(waitMs);
    }
    m_link.stopLogModemAns();

    const IdentificationResult result = parseIdentification(m_link.modemAns(), m_idMask, data);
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
}

bool ModemIdentifier::modemDetected()
{
    // The gate runs for the job that holds the conversation, or as a job of its own.
    const ConversationScope ownJob(m_link.conversation(), QStringLiteral("IDENTIFY"));
    const QScopedValueRollback insideJob(m_insideJob, true);
    if (!m_link.isModemOpen())
        m_link.conModemClick();
    if (!m_link.isModemOpen())
        return false;
    identifyModem();
    return m_link.ModemData.bytKvtTyp != 0;
}

ParametersAccess ModemIdentifier::parametersAccess()
{
    if (!modemDetected())
        return ParametersAccess::NotDetected;
    const ModelInfo *model = modelOfType(m_link.ModemData.bytKvtTyp);
    return model && model->hasParametersPage ? ParametersAccess::Allowed : ParametersAccess::Unsupported;
}

QString ModemIdentifier::modemInfoText() const
{
    const TModemData &data = m_link.ModemData;
    return QStringLiteral("%1 found (bios:%2 / firmware:%3)\n\rSerial number: %4\n\rBluetooth key: %5")
        .arg(fromModem(data.astrKvtTyp), fromModem(data.astrKvtBiosVer), fromModem(data.astrKvtFirmVer),
             fromModem(data.astrKvtSerNr), fromModem(data.astrBtKey));
}

} // namespace z7

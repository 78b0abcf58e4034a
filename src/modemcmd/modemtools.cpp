#include "modemcmd/modemtools.h"

#include "core/delay.h"
#include "core/dialogs.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "link/modemlink.h"
#include "modemcmd/identification.h"

#include <QElapsedTimer>

namespace z7 {

ModemTools::ModemTools(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_identifier(identifier)
    , m_dialogs(dialogs)
{
}

// Tells the operator when the job cannot have the conversation or no modem answers.
bool ModemTools::passGate(const ConversationScope &job)
{
    if (!job.granted()) {
        m_dialogs.infoBox(m_link.conversation().busyMessage());
        return false;
    }
    if (m_identifier.modemDetected())
        return true;
    m_dialogs.errorBox(QStringLiteral("Modem not detected!"));
    return false;
}

void ModemTools::getModemVersion()
{
    QString report;
    {
        const ConversationScope job(m_link.conversation(), QStringLiteral("MODEM VERSION"));
        if (!passGate(job))
            return;
        report = m_identifier.modemInfoText();
    }
    m_dialogs.textToClipboard(report);
    m_dialogs.infoBox(report + QStringLiteral("\n\r\n\r(Info stored to clipboard!)"));
}

void ModemTools::initialAesKey()
{
    const ConversationScope job(m_link.conversation(), QStringLiteral("AES KEY"));
    if (!passGate(job))
        return;
    if (!m_dialogs.confirmBox(QStringLiteral("Please copy the AES key to the clipboard now!\n\rComplete the process?")))
        return;
    m_link.startLogModemAns();
    const std::optional<QString> clipboard = m_dialogs.clipboardText();
    const QString key = clipboard ? trimControls(*clipboard) : QString();
    if (!key.isEmpty()) {
        for (const QByteArray &frame : {QByteArray(), QByteArray(), QByteArray("ST 0"), "AESKEY " + toModem(key)})
            m_link.sendModemCmd(frame);
        // Whatever the modem answers to the key stays out of the terminal:
        // collect its answers to the four frames, then forget them.
        QElapsedTimer clock;
        clock.start();
        while (m_link.isModemOpen() && m_link.modemAns().count("\r\ncmd: ") < 4 && clock.elapsed() < aesAnswerWaitMs)
            delayWithMessages(10);
        m_link.clearModemAnswers();
        m_dialogs.infoBox(QStringLiteral("AES Key initialised."));
        m_dialogs.clearClipboard();
    }
    m_link.stopLogModemAns();
}

void ModemTools::downloadModemLog()
{
    {
        const ConversationScope job(m_link.conversation(), QStringLiteral("LOG DOWNLOAD"));
        if (!passGate(job))
            return;
    }
    // The download takes the conversation again for its whole run.
    emit logDownloadRequested();
}

} // namespace z7

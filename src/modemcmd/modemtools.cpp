#include "modemcmd/modemtools.h"

#include "core/dialogs.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "link/modemlink.h"
#include "modemcmd/identification.h"

namespace z7 {

namespace {
const QString notDetected = QStringLiteral("Modem not detected!");
} // namespace

ModemTools::ModemTools(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_identifier(identifier)
    , m_dialogs(dialogs)
{
}

void ModemTools::getModemVersion()
{
    m_identifier.checkModem(QStringLiteral("MODEM VERSION"), [this](bool detected) {
        if (!detected) {
            m_dialogs.show(Dialogs::Box::Error, notDetected);
            return;
        }
        const QString report = m_identifier.modemInfoText();
        m_dialogs.textToClipboard(report);
        m_dialogs.show(Dialogs::Box::Info, report + QStringLiteral("\n\r\n\r(Info stored to clipboard!)"));
    });
}

void ModemTools::initialAesKey()
{
    ModemSession *session = m_link.beginSession(QStringLiteral("AES KEY"));
    if (!session) {
        m_dialogs.show(Dialogs::Box::Info, m_link.conversation().busyMessage());
        return;
    }
    m_session = session;
    m_keySent = false;
    m_identifier.detect(*session, [this](bool detected) {
        if (!detected) {
            m_dialogs.show(Dialogs::Box::Error, notDetected);
            m_step = AesStep::Done;
            act();
            return;
        }
        // The question is open while the session ticks on: the answer comes
        // whenever the operator gives it.
        m_step = AesStep::Asking;
        m_session->run(*this, tickMs);
        m_dialogs.ask(QStringLiteral("Please copy the AES key to the clipboard now!\n\rComplete the process?"),
                      [this, session = m_session](bool yes) {
                          if (m_session == session && m_step == AesStep::Asking)
                              keyQuestionAnswered(yes);
                      });
    });
}

void ModemTools::keyQuestionAnswered(bool yes)
{
    const std::optional<QString> clipboard = yes ? m_dialogs.clipboardText() : std::nullopt;
    const QString key = clipboard ? trimControls(*clipboard) : QString();
    if (key.isEmpty()) {
        m_step = AesStep::Done;
        return;
    }
    m_session->clearAnswers();
    for (const QByteArray &frame : {QByteArray(), QByteArray(), QByteArray("ST 0"), "AESKEY " + toModem(key)})
        m_session->sendCommand(frame);
    m_keySent = true;
    // Whatever the modem answers to the key stays out of the terminal: its
    // answers to the four frames are collected, then forgotten.
    m_step = AesStep::Answers;
    m_session->wait().waitForSettled(*m_session, aesAnswerWaitMs / tickMs);
}

void ModemTools::act()
{
    switch (m_step) {
    case AesStep::Asking:
        return;
    case AesStep::Answers:
        m_step = AesStep::Done;
        return;
    case AesStep::Done:
        break;
    }
    ModemSession *session = std::exchange(m_session, nullptr);
    if (m_keySent) {
        session->clearAnswers();
        m_dialogs.show(Dialogs::Box::Info, QStringLiteral("AES Key initialised."));
        m_dialogs.clearClipboard();
    }
    session->end();
}

void ModemTools::interrupted(Interruption, const QString &)
{
    m_step = AesStep::Done;
}

void ModemTools::downloadModemLog()
{
    // The download takes the conversation and passes the gate itself.
    emit logDownloadRequested();
}

} // namespace z7

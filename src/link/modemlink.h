#pragma once

#include "link/conversation.h"
#include "link/linkkind.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace z7 {

class Clock;
class ConversationTrace;
class Dialogs;
class EventLog;
class ModemSession;
class Transport;
struct LinkFailure;

// The one place that knows which link is in use: the link settings,
// connecting and closing through a transport of the chosen kind, the single
// receive path, the traffic counters, the status line texts, and the
// conversation: a job gets a session from here and talks to the modem only
// through it; while none does, received text goes to the terminal.
class ModemLink : public QObject
{
    Q_OBJECT
public:
    // How the link reaches the modem of a kind; tests give scripted peers.
    using TransportFactory = std::function<std::unique_ptr<Transport>(TComLan kind, const ModemLink &link)>;
    // An answer still due after this long without a byte from the modem is
    // not coming any more.
    static constexpr int staleAnswerMs = 3000;

    ModemLink(EventLog &eventLog, Dialogs &dialogs, QObject *parent = nullptr);
    ~ModemLink() override;

    // The TCP ports a network connect may use; any other value is refused.
    static constexpr int lanPortMin = 1;
    static constexpr int lanPortMax = 65535;

    // The link settings, as the link panel shows them.
    void setComLan(TComLan kind);
    TComLan comLan() const { return m_comLan; }
    void setSerialPort(const QString &port) { m_serialPort = port; }
    QString serialPort() const { return m_serialPort; }
    void setLanHost(const QString &host) { m_lanHost = host; }
    QString lanHost() const { return m_lanHost; }
    void setLanPort(int port) { m_lanPort = port; }   // checked when a connect uses it
    int lanPort() const { return m_lanPort; }

    void setTransportFactory(TransportFactory factory) { m_transportFactory = std::move(factory); }
    void setClock(Clock &clock) { m_clock = &clock; }
    Clock &clock() const { return *m_clock; }

    bool isModemOpen() const;
    bool isConnecting() const;
    // Starts connecting with the current settings; linkStateChanged() tells
    // the result (at once for a serial port, later for the network).
    void connectModem();
    void closeModem();
    // The "con modem" button: closes an open link, otherwise connects and,
    // once the connect has ended, announces connectAttempted().
    void conModemClick();

    // The terminal's way to the modem: typed keys go out while the link is
    // open and no job holds the conversation.
    bool sendTyped(const QByteArray &bytes);

    // Takes the conversation for `job` and hands it a session; nullptr, and
    // nothing changes, while another job holds it.
    ModemSession *beginSession(const QString &job);
    ModemConversation &conversation() { return m_conversation; }
    // Asks the job that holds the conversation to end through its end path.
    void requestJobStop(const QString &why);
    const ModemConversation &conversation() const { return m_conversation; }
    // Prompts the modem still owes for what was sent to it.
    int answersDue() const;

    QString comLanInfo() const;
    QString statusText() const;       // left part of the status line
    QString statusDataText() const;   // "TX:%d   RX:%d"
    // Bytes handed to the link for sending and bytes received, since the start.
    qint64 txBytes() const { return m_txBytes; }
    qint64 rxBytes() const { return m_rxBytes; }

    Transport *transport() const { return m_transport.get(); }
    // Every byte sent and received from now on also goes to the trace
    // (nullptr: none).
    void setTrace(ConversationTrace *trace) { m_trace = trace; }

signals:
    void terminalText(const QByteArray &data);    // received while no job holds the conversation
    void statusChanged();                         // status line texts may differ
    void linkStateChanged(bool open);             // opened, failed to open, closed or lost
    void connectAttempted();                      // the button's connect has ended

private:
    friend class ModemSession;
    void write(const QByteArray &bytes, int prompts);
    qint32 writeBlock(const char *data, qint32 size);
    void sessionEnded(ModemSession &session);

    std::unique_ptr<Transport> createTransport(TComLan kind);
    void transportOpened();
    void transportFailed(const LinkFailure &failure);
    void transportLost(const QString &reason);
    void received(Transport *from, const QByteArray &data);
    void countPrompts(const QByteArray &data);
    void resetLineState();
    QString settingsInfo() const;

    EventLog &m_eventLog;
    Dialogs &m_dialogs;
    Clock *m_clock;
    TransportFactory m_transportFactory;
    std::unique_ptr<Transport> m_transport;
    QString m_serialPort;
    QString m_lanHost;
    int m_lanPort = 3000;
    bool m_clickConnect = false;   // the running connect came from the button
    ModemConversation m_conversation;
    QPointer<ModemSession> m_session;
    TComLan m_comLan = clNil;
    qint64 m_txBytes = 0;
    qint64 m_rxBytes = 0;
    ConversationTrace *m_trace = nullptr;

    int m_answersDue = 0;
    QByteArray m_promptTail;      // the end of the last chunk, for a prompt split across chunks
    qint64 m_lastReceivedMs = 0;
    qint64 m_lastSentMs = 0;
};

} // namespace z7

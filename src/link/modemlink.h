#pragma once

#include "link/conversation.h"
#include "link/modemdata.h"

#include <QObject>
#include <QString>

namespace z7 {

class EventLog;
class Dialogs;
class TComPort;
class TelnetClient;

// The one place that knows which link is in use: connecting and closing,
// the three ways of sending, the single receive path with its answer
// buffers, the traffic counters and the status line texts.
class ModemLink : public QObject
{
    Q_OBJECT
public:
    ModemLink(EventLog &eventLog, Dialogs &dialogs, QObject *parent = nullptr);
    ~ModemLink() override;

    TModemData ModemData;

    // The TCP ports a network connect may use; any other value is refused.
    static constexpr int lanPortMin = 1;
    static constexpr int lanPortMax = 65535;

    // The link settings, as the link panel shows them.
    void setComLan(TComLan kind);
    void setSerialPort(const QString &port) { m_serialPort = port; }
    QString serialPort() const { return m_serialPort; }
    void setLanHost(const QString &host) { m_lanHost = host; }
    QString lanHost() const { return m_lanHost; }
    void setLanPort(int port) { m_lanPort = port; }   // checked when a connect uses it
    int lanPort() const { return m_lanPort; }

    bool isModemOpen() const;
    void connectModem();
    void closeModem();
    // The "con modem" button: closes an open link, otherwise connects and
    // asks for the identification (connectAttempted).
    void conModemClick();

    void sendModemRaw(const QByteArray &data);
    void sendModemCmd(const QByteArray &command);
    qint32 sendModemBuf(const char *data, qint32 size);

    // Answer logging: while on, received text is collected in astrModemAns
    // and astrModemAnsText instead of reaching the terminal.
    void startLogModemAns();
    void stopLogModemAns() { bolLogModemAns = false; }
    void clearModemAns() { astrModemAns.clear(); }
    void clearModemAnsText() { astrModemAnsText.clear(); }
    void clearModemAnswers();
    bool isLoggingAnswers() const { return bolLogModemAns; }
    const QByteArray &modemAns() const { return astrModemAns; }
    const QByteArray &modemAnsText() const { return astrModemAnsText; }

    QString comLanInfo() const;
    QString statusText() const;       // left part of the status line
    QString statusDataText() const;   // "TX:%d   RX:%d"

    TComPort &comPort() { return *m_com; }

    // Which job talks to the modem; see ModemConversation.
    ModemConversation &conversation() { return m_conversation; }
    const ModemConversation &conversation() const { return m_conversation; }

    void modemDataReceived(const QByteArray &data);

signals:
    void terminalText(const QByteArray &data);    // received while not collecting answers
    void answerCollected();                       // bytes were added to the answer buffers
    void statusChanged();                         // status line texts may differ
    void linkStateChanged(bool open);             // opened, closed or lost
    void connectAttempted();                      // the button connected (or tried to)

private:
    void comModemReceiveCallBack(const QByteArray &data);
    void telModemDataAvailable(const QByteArray &data);
    void linkLost(const QString &prefix, const QString &reason);
    void lookUpPeerName();

    EventLog &m_eventLog;
    Dialogs &m_dialogs;
    TComPort *m_com;
    TelnetClient *m_tel;
    QString m_serialPort;
    QString m_lanHost;
    int m_lanPort = 3000;
    bool m_connecting = false;
    QString m_peerAddress;   // the host setting resolved, while connected
    QString m_peerName;      // its reverse-lookup name, or the address
    ModemConversation m_conversation;

    bool bolLogModemAns = false;
    QByteArray astrModemAns;
    QByteArray astrModemAnsText;
};

} // namespace z7

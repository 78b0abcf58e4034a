#pragma once

#include "modemsim/simconfig.h"

#include <QHostAddress>
#include <QObject>

class QUdpSocket;

namespace z7::sim {

// Answers the network discovery request ("KM6N" 00 01) with the modem's
// 32-byte description, to the address and port the request came from, out
// of the interface it came in on: like a modem that answers whoever it
// heard on its own cable, also when the asker's address is not in its own
// network. It listens on loopback unless told otherwise, so that requests
// from beyond this machine never reach it.
class DiscoveryResponder : public QObject
{
    Q_OBJECT
public:
    enum class Fault { None, ShortAnswer, LongAnswer, BadMagic, UnknownType };

    DiscoveryResponder(const SimIdentity &identity, QObject *parent = nullptr);

    bool listen(quint16 port, const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));   // 0: a free port
    quint16 port() const;
    void setTcpPort(quint16 port) { m_tcpPort = port; }
    void setFault(Fault fault) { m_fault = fault; }

    static QByteArray answer(const SimIdentity &identity, quint16 tcpPort, quint8 type);

signals:
    // A request came, sent to that address; said before it is answered.
    void requestReceived(const QHostAddress &destination);

private:
    void readPending();

    const SimIdentity &m_identity;
    QUdpSocket *m_socket;
    quint16 m_tcpPort = 3000;
    Fault m_fault = Fault::None;
};

} // namespace z7::sim

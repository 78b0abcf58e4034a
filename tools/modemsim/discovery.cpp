/*
 * Plays the modem's side of network discovery over UDP. Each datagram that equals the request
 * exactly is answered with a record built from the identity, the TCP port and the model's type,
 * which the chosen fault may then spoil. Other datagrams are read and dropped.
 */
#include "modemsim/discovery.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace z7::sim {

namespace {
// The explicit length keeps the zero byte and what follows it.
const QByteArray request("KM6N\x00\x01", 6);
}

// The identity is held by reference: it must outlive the responder, and later changes to it show
// in the next answers.
DiscoveryResponder::DiscoveryResponder(const SimIdentity &identity, QObject *parent)
    : QObject(parent)
    , m_identity(identity)
    , m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &DiscoveryResponder::readPending);
}

bool DiscoveryResponder::listen(quint16 port, const QHostAddress &address)
{
    return m_socket->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

quint16 DiscoveryResponder::port() const
{
    return m_socket->localPort();
}

// The fields add up to 32 bytes: 5 + 1 type + 6 + 8 + 2 port + 1 + 8 + 1. Texts are cut or padded
// with zeros to keep the offsets fixed, and the port goes high byte first, so 3000 is sent as 0B
// B8.
QByteArray DiscoveryResponder::answer(const SimIdentity &identity, quint16 tcpPort, quint8 type)
{
    QByteArray datagram("KM6N\x00", 5);
    datagram.append(static_cast<char>(type));
    datagram.append(identity.mac.left(6).leftJustified(6, '\0'));
    datagram.append(identity.serialBytes.left(8).leftJustified(8, '\0'));
    datagram.append(static_cast<char>(tcpPort >> 8)).append(static_cast<char>(tcpPort & 0xFF));
    datagram.append(static_cast<char>(identity.s38));
    datagram.append(identity.callSign.left(8).leftJustified(8, '\0'));
    datagram.append('\0');
    return datagram;
}

void DiscoveryResponder::readPending()
{
    // Several datagrams can wait behind one readyRead, so the queue is emptied here.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (datagram.data() != request)
            continue;
        const ModelInfo *model = modelOfLetter(m_identity.modelLetter);
        const quint8 type = model ? model->discoveryType : 0;
        QByteArray reply = answer(m_identity, m_tcpPort, m_fault == Fault::UnknownType ? 3 : type);
        switch (m_fault) {
        // The length faults give 31 or 33 bytes instead of 32.
        case Fault::ShortAnswer: reply.chop(1); break;
        case Fault::LongAnswer: reply.append('\0'); break;
        case Fault::BadMagic: reply[4] = '\x01'; break;
        case Fault::None:
        case Fault::UnknownType: break;
        }
        emit requestReceived(datagram.destinationAddress());
        QNetworkDatagram answerDatagram(reply, datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()));
        answerDatagram.setInterfaceIndex(datagram.interfaceIndex());
        m_socket->writeDatagram(answerDatagram);
    }
}

} // namespace z7::sim

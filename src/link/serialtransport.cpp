#include "link/serialtransport.h"

#include "link/comport.h"

namespace z7 {

SerialTransport::SerialTransport(QString port, QObject *parent)
    : Transport(parent)
    , m_com(new TComPort(this))
{
    m_com->setPort(std::move(port));
    m_com->setDataBits(8);
    m_com->setParity(TParity::ptNONE);
    m_com->setStopBits(TStopBit::sbONE);
    m_com->setWinQSizes(8192, 8192);
    m_com->setReceiveMode(TReceiveMode::rmRAW);
    m_com->setBaud(115200);
    m_com->setHandshakeMode(THandshakeMode::hmOFF);
    connect(m_com, &TComPort::received, this, &Transport::received);
    connect(m_com, &TComPort::deviceLost, this, &Transport::lost);
}

// Opening a device takes no time worth waiting for: the result is reported
// before open() returns.
void SerialTransport::open()
{
    LinkFailure failure;
    try {
        if (m_com->port().isEmpty())
            throw EComError(QStringLiteral("no serial port selected"));
        m_com->open();
    } catch (const EComError &error) {
        failure.errorLines.append(errorPrefix() + info());
        // The one reason the operator can put right is told.
        if (error.message().contains(dialoutHint))
            failure.errorLines.append(errorPrefix() + error.message().section(u'\r', 1));
    }
    if (failure.errorLines.isEmpty())
        emit opened();
    else
        emit openFailed(failure);
}

void SerialTransport::close()
{
    m_com->close();
}

bool SerialTransport::isOpen() const
{
    return m_com->portOpen();
}

void SerialTransport::write(const QByteArray &bytes)
{
    if (m_com->portOpen())
        m_com->send(bytes);
}

// The serial component's block call is not counted by the link.
qint32 SerialTransport::writeBlock(const char *data, qint32 size, bool &counted)
{
    counted = false;
    return static_cast<qint32>(m_com->sendByteBuf(data, size));
}

QString SerialTransport::info() const
{
    return QStringLiteral("COM port control (%1)").arg(m_com->port());
}

QString SerialTransport::openStatusText() const
{
    return QStringLiteral("Modem communication at COM port %1.").arg(m_com->port());
}

} // namespace z7

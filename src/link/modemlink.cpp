#include "link/modemlink.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "link/comport.h"
#include "link/telnetclient.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QTimer>

namespace z7 {

namespace {
const QString comLanUndefined = QStringLiteral("Program error, device ComLan not defined!");
constexpr int reverseLookupTimeoutMs = 1500;
} // namespace

ModemLink::ModemLink(EventLog &eventLog, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_eventLog(eventLog)
    , m_dialogs(dialogs)
    , m_com(new TComPort(this))
    , m_tel(new TelnetClient(this))
{
    m_com->setDataBits(8);
    m_com->setParity(TParity::ptNONE);
    m_com->setStopBits(TStopBit::sbONE);
    m_com->setWinQSizes(8192, 8192);
    m_com->setReceiveMode(TReceiveMode::rmRAW);
    connect(m_com, &TComPort::received, this, &ModemLink::comModemReceiveCallBack);
    connect(m_com, &TComPort::deviceLost, this,
            [this](const QString &reason) { linkLost(QStringLiteral("  COM ERROR: "), reason); });
    connect(m_tel, &TelnetClient::dataAvailable, this, &ModemLink::telModemDataAvailable);
    connect(m_tel, &TelnetClient::connectionLost, this,
            [this](const QString &reason) { linkLost(QStringLiteral("  LAN ERROR: "), reason); });
}

ModemLink::~ModemLink() = default;

void ModemLink::setComLan(TComLan kind)
{
    ModemData.ComLan = kind;
}

bool ModemLink::isModemOpen() const
{
    switch (ModemData.ComLan) {
    case clCom:
        return m_com->portOpen();
    case clLan:
        return m_tel->isConnected();
    case clNil:
        break;
    }
    return false;
}

void ModemLink::connectModem()
{
    if (m_connecting)
        return;
    m_connecting = true;
    switch (ModemData.ComLan) {
    case clNil:
        m_dialogs.errorBox(comLanUndefined);
        break;
    case clCom:
        if (isModemOpen())
            closeModem();
        m_com->setPort(m_serialPort);
        m_com->setBaud(115200);
        m_com->setHandshakeMode(THandshakeMode::hmOFF);
        try {
            m_eventLog.addEventInfo(QStringLiteral("TRY CONNECT: ") + comLanInfo());
            if (m_serialPort.isEmpty())
                throw EComError(QStringLiteral("no serial port selected"));
            m_com->open();
            m_eventLog.addEventInfo(QStringLiteral("  CONNECTED: ") + comLanInfo());
        } catch (const EComError &error) {
            m_eventLog.addEventError(QStringLiteral("  COM ERROR: ") + comLanInfo());
            // The one reason the operator can put right is told.
            if (error.message().contains(dialoutHint))
                m_eventLog.addEventError(QStringLiteral("  COM ERROR: ") + error.message().section(u'\r', 1));
        }
        break;
    case clLan:
        if (m_lanPort < lanPortMin || m_lanPort > lanPortMax) {
            // Nothing is tried: a port outside the range would wrap to another one.
            const QString reason =
                QStringLiteral("port %1 is not between %2 and %3").arg(m_lanPort).arg(lanPortMin).arg(lanPortMax);
            m_eventLog.addEventError(QStringLiteral("  LAN ERROR: ") + reason);
            m_eventLog.addEventError(QStringLiteral("  LAN ERROR: ") + comLanInfo());
            m_dialogs.errorBox(QStringLiteral("No connection: the LAN %1.").arg(reason));
            break;
        }
        try {
            if (isModemOpen())
                closeModem();
            m_eventLog.addEventInfo(QStringLiteral("TRY CONNECT: ") + comLanInfo());
            m_tel->connectToHost(m_lanHost, static_cast<quint16>(m_lanPort));
            m_peerAddress = m_tel->peerAddress();
            lookUpPeerName();
            m_eventLog.addEventInfo(QStringLiteral("  CONNECTED: ") + comLanInfo());
        } catch (const LinkError &error) {
            m_eventLog.addEventError(QStringLiteral("  LAN ERROR: ") + error.message());
            m_eventLog.addEventError(QStringLiteral("  LAN ERROR: ") + comLanInfo());
        }
        break;
    }
    m_connecting = false;
    emit linkStateChanged(isModemOpen());
}

void ModemLink::lookUpPeerName()
{
    // A network without reverse name service must neither fail nor stall the
    // connection: without an answer in time the address stands for the name.
    m_peerName = m_peerAddress;
    QEventLoop loop;
    QTimer::singleShot(reverseLookupTimeoutMs, &loop, &QEventLoop::quit);
    QHostInfo::lookupHost(m_peerAddress, &loop, [this, &loop](const QHostInfo &info) {
        if (info.error() == QHostInfo::NoError && !info.hostName().isEmpty()
            && QHostAddress(info.hostName()).isNull())
            m_peerName = info.hostName();
        loop.quit();
    });
    loop.exec();
}

void ModemLink::closeModem()
{
    switch (ModemData.ComLan) {
    case clNil:
        m_dialogs.errorBox(comLanUndefined + QStringLiteral("!!"));
        break;
    case clCom:
        if (m_com->portOpen()) {
            m_com->close();
            m_eventLog.addEventInfo(QStringLiteral("CLOSE: ") + comLanInfo());
        }
        break;
    case clLan:
        if (m_tel->isConnected()) {
            m_tel->disconnectFromHost();
            m_eventLog.addEventInfo(QStringLiteral("CLOSE: ") + comLanInfo());
        }
        break;
    }
    emit linkStateChanged(isModemOpen());
}

void ModemLink::linkLost(const QString &prefix, const QString &reason)
{
    m_eventLog.addEventError(prefix + reason + QStringLiteral(": ") + comLanInfo());
    emit linkStateChanged(isModemOpen());
    emit statusChanged();
}

void ModemLink::conModemClick()
{
    if (m_connecting)
        return;
    if (isModemOpen()) {
        closeModem();
    } else {
        connectModem();
        emit connectAttempted();
    }
    emit statusChanged();
}

void ModemLink::sendModemRaw(const QByteArray &data)
{
    ModemData.intTxBytes += data.size();
    if (ModemData.ComLan == clCom && m_com->portOpen())
        m_com->send(data);
    else if (ModemData.ComLan == clLan && m_tel->isConnected())
        m_tel->write(data);   // the Telnet layer doubles every FF
    emit statusChanged();
}

void ModemLink::sendModemCmd(const QByteArray &command)
{
    sendModemRaw('\x1b' + command + '\r');
}

qint32 ModemLink::sendModemBuf(const char *data, qint32 size)
{
    switch (ModemData.ComLan) {
    case clCom:
        return static_cast<qint32>(m_com->sendByteBuf(data, size));
    case clLan:
        if (size <= 0)
            return 0;
        sendModemRaw(QByteArray(data, size));
        return size;
    case clNil:
        break;
    }
    return 0;
}

void ModemLink::startLogModemAns()
{
    clearModemAnswers();
    bolLogModemAns = true;
}

void ModemLink::clearModemAnswers()
{
    astrModemAns.clear();
    astrModemAnsText.clear();
}

void ModemLink::modemDataReceived(const QByteArray &data)
{
    ModemData.intRxBytes += data.size();
    if (bolLogModemAns) {
        astrModemAns += data;
        astrModemAnsText += data;
        emit answerCollected();
    } else {
        emit terminalText(data);
    }
    emit statusChanged();
}

void ModemLink::comModemReceiveCallBack(const QByteArray &data)
{
    if (ModemData.ComLan == clCom)
        modemDataReceived(data);
}

void ModemLink::telModemDataAvailable(const QByteArray &data)
{
    if (ModemData.ComLan == clLan)
        modemDataReceived(data);
}

QString ModemLink::comLanInfo() const
{
    switch (ModemData.ComLan) {
    case clCom:
        return QStringLiteral("COM port control (%1)").arg(m_com->port());
    case clLan:
        if (m_tel->isConnected())
            return QStringLiteral("LAN port control (%1 (IP:%2 / Host:%3 / Port:%4)")
                .arg(m_lanHost, m_peerAddress, m_peerName)
                .arg(m_lanPort);
        return QStringLiteral("LAN port control (%1)").arg(m_lanHost);
    case clNil:
        break;
    }
    return comLanUndefined + QStringLiteral("!!");
}

QString ModemLink::statusText() const
{
    if (!isModemOpen())
        return QStringLiteral("Please select communication and press >con modem< !");
    if (ModemData.ComLan == clCom)
        return QStringLiteral("Modem communication at COM port %1.").arg(m_com->port());
    return QStringLiteral("Modem communication at LAN port IP %1 port %2.").arg(m_lanHost).arg(m_lanPort);
}

QString ModemLink::statusDataText() const
{
    return QStringLiteral("TX:%1   RX:%2").arg(ModemData.intTxBytes).arg(ModemData.intRxBytes);
}

} // namespace z7

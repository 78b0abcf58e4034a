#pragma once

#include "link/transport.h"

#include <QTimer>

namespace z7 {

class TelnetClient;

// The modem on the network: a Telnet connection to host and port, described
// by the address it resolved to and that address's name.
class TelnetTransport : public Transport
{
    Q_OBJECT
public:
    static constexpr int portMin = 1;
    static constexpr int portMax = 65535;
    // A network without reverse name service must neither fail nor stall
    // the connection: without an answer in time the address stands for the name.
    static constexpr int reverseLookupTimeoutMs = 1500;

    TelnetTransport(QString host, int port, QObject *parent = nullptr);
    ~TelnetTransport() override;

    TComLan kind() const override { return clLan; }
    std::optional<LinkFailure> refusal() const override;
    void open() override;
    void close() override;
    bool isOpen() const override;
    bool isOpening() const override { return m_opening; }
    void write(const QByteArray &bytes) override;
    QString info() const override;
    QString openStatusText() const override;
    QString errorPrefix() const override { return QStringLiteral("  LAN ERROR: "); }

private:
    void connected();
    void lookUpPeerName();
    void peerNameKnown(const QString &name);
    void fail(const QString &reason);

    TelnetClient *m_client;
    QString m_host;
    int m_port;
    bool m_opening = false;
    bool m_open = false;
    QString m_peerAddress;   // the host resolved, while connected
    QString m_peerName;      // its reverse-lookup name, or the address
    int m_lookupId = -1;
    QTimer m_lookupTimer;
};

} // namespace z7

#pragma once

#include "link/linkkind.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <optional>

namespace z7 {

// Why a connect failed: the event-log lines and, for a fault the operator
// must put right in the settings, the text of an error box.
struct LinkFailure
{
    QStringList errorLines;
    QString box;
};

// One way to reach the modem (a serial device, a Telnet connection, or a
// scripted peer in tests). Opening is asynchronous: opened() or openFailed()
// follows, never both. The link manager above it is the only one that talks
// to a transport.
class Transport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual TComLan kind() const = 0;
    // Settings that cannot work refuse the connect before anything is tried.
    virtual std::optional<LinkFailure> refusal() const { return std::nullopt; }
    virtual void open() = 0;
    // Closes without lost(); does nothing when not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool isOpening() const = 0;
    // Sends data bytes as they are (the Telnet transport doubles FF on the wire).
    virtual void write(const QByteArray &bytes) = 0;
    // Sends a block as the serial component's block call does: the number of
    // bytes taken, and whether the traffic counter counts them.
    virtual qint32 writeBlock(const char *data, qint32 size, bool &counted);

    // "COM port control (...)" / "LAN port control (...)".
    virtual QString info() const = 0;
    // The left part of the status line while open.
    virtual QString openStatusText() const = 0;
    // "  COM ERROR: " / "  LAN ERROR: ".
    virtual QString errorPrefix() const = 0;

signals:
    void opened();
    void openFailed(const LinkFailure &failure);
    void received(const QByteArray &bytes);
    // The peer went away while open (closed connection, unplugged adapter);
    // the transport is closed already.
    void lost(const QString &reason);
};

} // namespace z7

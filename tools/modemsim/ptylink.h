#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

namespace z7::sim {

// The modem's serial side: a pseudo-terminal whose slave device the program
// opens like a USB serial port.
class PtyLink : public QObject
{
    Q_OBJECT
public:
    explicit PtyLink(QObject *parent = nullptr);
    ~PtyLink() override;

    bool isOpen() const { return m_master >= 0; }
    QString devicePath() const { return m_path; }
    void send(const QByteArray &bytes);
    // The device disappears, as an unplugged adapter does.
    void unplug();

signals:
    void received(const QByteArray &bytes);

private:
    void readMaster();
    void flush();

    int m_master = -1;
    int m_slave = -1;   // held open so the master never sees a hang-up
    QString m_path;
    QByteArray m_pending;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
};

} // namespace z7::sim

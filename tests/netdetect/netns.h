#pragma once

// Network namespaces for tests that broadcast: the calling thread gets a
// network of its own with nothing in it but loopback (and what the test
// adds), so no datagram can leave this machine. Needs root (CAP_SYS_ADMIN)
// and the `ip` program; tests skip when either is missing.
#include <QString>
#include <QStringList>

namespace z7::test {

// Moves the calling thread into a new, empty network namespace with
// loopback up and reverse-path filtering off, and back to the one before
// on destruction. Sockets opened by the thread meanwhile, and programs it
// starts, live in the new one.
class OwnNetworkNamespace
{
public:
    OwnNetworkNamespace();
    ~OwnNetworkNamespace();
    OwnNetworkNamespace(const OwnNetworkNamespace &) = delete;
    OwnNetworkNamespace &operator=(const OwnNetworkNamespace &) = delete;

    bool entered() const { return m_error.isEmpty(); }
    // Why the namespace could not be made.
    const QString &error() const { return m_error; }
    // The namespace's path for `ip ... netns <path>`.
    const QString &path() const { return m_path; }

private:
    int m_previous = -1;
    QString m_path;
    QString m_error;
};

// Runs `ip` with the arguments in the calling thread's namespace; empty
// when it succeeded, else what went wrong.
QString runIp(const QStringList &arguments);

} // namespace z7::test

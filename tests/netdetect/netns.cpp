/*
 * Moves a test thread into a network namespace of its own with unshare and returns it through a
 * descriptor of the old one. The constructor looks for ip, saves that descriptor, unshares, turns
 * the filter off and last brings loopback up through runIp. Helpers report by string, empty for
 * success, and the step that fails leaves its text in m_error.
 */
#include "netns.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace z7::test {

namespace {
QString ipProgram()
{
    // An explicit directory list replaces PATH, so an ip elsewhere is not found.
    return QStandardPaths::findExecutable(QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// Reads errno, so call it straight after the failing call.
QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Reverse-path filtering would drop a datagram whose sender is outside
// every network of the namespace, which is just what these tests send.
QString reversePathFilterOff()
{
    // The kernel applies the larger of the "all" and the interface's own value; "default" seeds
    // interfaces added later.
    for (const char *name : {"all", "default"}) {
        QFile file(QStringLiteral("/proc/sys/net/ipv4/conf/%1/rp_filter").arg(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly) || file.write("0\n") != 2)
            return QStringLiteral("rp_filter: ") + file.errorString();
    }
    return {};
}
} // namespace

QString runIp(const QStringList &arguments)
{
    const QString program = ipProgram();
    if (program.isEmpty())
        return QStringLiteral("the ip program (iproute2) is not installed");
    QProcess process;
    // Brings ip's stderr into readAll(), so the returned text holds its complaint.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ip %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(process.readAll()).trimmed());
    return {};
}

OwnNetworkNamespace::OwnNetworkNamespace()
{
    if (ipProgram().isEmpty()) {
        m_error = QStringLiteral("the ip program (iproute2) is not installed");
        return;
    }
    m_previous = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (m_previous < 0) {
        m_error = errnoText("/proc/thread-self/ns/net");
        return;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        // Must come before close, which may overwrite errno.
        m_error = errnoText("a network namespace of its own (needs root)");
        ::close(m_previous);
        // Keeps the destructor from using the closed descriptor.
        m_previous = -1;
        return;
    }
    // Names the thread by id, so another process such as ip can resolve it.
    m_path = QStringLiteral("/proc/%1/task/%2/ns/net").arg(::getpid()).arg(::gettid());
    // Must follow unshare, since /proc/sys/net shows the namespace of the calling thread. A
    // failure from here on keeps m_previous open, so the destructor still moves the thread back.
    m_error = reversePathFilterOff();
    if (m_error.isEmpty())
        m_error = runIp({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
}

OwnNetworkNamespace::~OwnNetworkNamespace()
{
    if (m_previous >= 0) {
        ::setns(m_previous, CLONE_NEWNET);
        ::close(m_previous);
    }
}

} // namespace z7::test

#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

#include <sys/stat.h>

namespace z7::test {

// Serves events until the condition holds or the time is up; returns the
// condition's last value.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

inline QByteArray readFile(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The permission bits of a file or folder as `stat` shows them (0600, 0755 ...).
inline unsigned fileMode(const QString &name)
{
    struct stat status {};
    return ::stat(QFile::encodeName(name).constData(), &status) == 0 ? status.st_mode & 07777U : 0U;
}

} // namespace z7::test

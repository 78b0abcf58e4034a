#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace z7::test {

// A path that the system refuses to open for reading and writing, as it
// refuses a serial device to a user outside the dialout group: a file without
// permissions, or for root, who may open any file, a read-only kernel
// attribute. Empty when this machine has neither.
class RefusedDevice
{
public:
    RefusedDevice()
    {
        const QString file = m_dir.filePath(QStringLiteral("ttyRefused"));
        QFile(file).open(QIODevice::WriteOnly);
        QFile::setPermissions(file, {});
        for (const QString &candidate : {file, QStringLiteral("/sys/kernel/notes")}) {
            if (refused(candidate)) {
                m_path = candidate;
                return;
            }
        }
    }
    const QString &path() const { return m_path; }

private:
    static bool refused(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        return errno == EACCES;
    }

    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace z7::test

#pragma once

#include <QFile>
#include <QString>

#include <memory>

#include <sched.h>
#include <sys/mount.h>

namespace z7::test {

// A folder mounted anew for one test: read-only, or a small file system that
// a test can fill. Permission bits do not stop root, and the tests run as
// root, so the folder is mounted in a mount namespace of this thread's own;
// nothing outside the test process sees it. Unmounted when destroyed.
class ScratchMount
{
public:
    // The folder bound over itself read-only; nothing when mounts are not allowed.
    static std::unique_ptr<ScratchMount> readOnly(const QString &folder)
    {
        const QByteArray path = QFile::encodeName(folder);
        if (!privateMounts() || mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return nullptr;
        std::unique_ptr<ScratchMount> mounted(new ScratchMount(path));
        if (mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return nullptr;
        return mounted;
    }

    // An empty file system of `bytes` over the folder.
    static std::unique_ptr<ScratchMount> smallFileSystem(const QString &folder, qint64 bytes)
    {
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (!privateMounts() || mount("z7scratch", path.constData(), "tmpfs", 0, options.constData()) != 0)
            return nullptr;
        return std::unique_ptr<ScratchMount>(new ScratchMount(path));
    }

    ~ScratchMount() { umount2(m_path.constData(), MNT_DETACH); }
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;

private:
    explicit ScratchMount(QByteArray path)
        : m_path(std::move(path))
    {
    }

    static bool privateMounts()
    {
        static const bool entered =
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return entered;
    }

    QByteArray m_path;
};

} // namespace z7::test

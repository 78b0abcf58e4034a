#pragma once

#include "modemsim/firmwareweb.h"
#include "support/testutil.h"

#include <QTemporaryDir>

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace z7::test {

// Bytes that differ from position to position, so a shifted or doubled
// piece shows.
inline QByteArray patternBytes(qint64 size, quint32 seed = 1)
{
    QByteArray bytes;
    bytes.reserve(size);
    for (qint64 i = 0; i < size; ++i) {
        seed = seed * 1103515245U + 12345U;
        bytes.append(static_cast<char>(seed >> 16));
    }
    return bytes;
}

using ZipMembers = QList<std::pair<QByteArray, QByteArray>>;

// A ZIP archive with the members as given (names stored unchanged);
// stored members are not compressed.
inline bool writeZip(const QString &name, const ZipMembers &members, bool stored = false)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(name).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return false;
    for (const auto &[memberName, content] : members) {
        zip_source_t *source = zip_source_buffer(archive, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, memberName.constData(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        if (stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    return zip_close(archive) == 0;
}

// A ZIP archive with one deflated member of `size` zero bytes, made without
// holding them in memory, packed at the best level: 1 GiB gives 1 MiB (in
// 3 s, against 4.5 MiB in 1.7 s at the fastest; a test that downloads it
// takes it in a quarter of the ranges).
inline bool writeZeroMemberZip(const QString &name, const QByteArray &memberName, qint64 size)
{
    struct Zeros
    {
        zip_uint64_t size;
        zip_uint64_t offset;
    };
    zip_source_callback callback = [](void *state, void *data, zip_uint64_t length, zip_source_cmd_t command) -> zip_int64_t {
        auto *zeros = static_cast<Zeros *>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            zeros->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t count = std::min(length, zeros->size - zeros->offset);
            std::memset(data, 0, count);
            zeros->offset += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_STAT: {
            auto *stat = static_cast<zip_stat_t *>(data);
            zip_stat_init(stat);
            stat->size = zeros->size;
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            std::memset(data, 0, 2 * sizeof(int));
            return 2 * sizeof(int);
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            return -1;
        }
    };
    Zeros zeros{static_cast<zip_uint64_t>(size), 0};
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(name).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return false;
    zip_source_t *source = zip_source_function(archive, callback, &zeros);
    const zip_int64_t index = source ? zip_file_add(archive, memberName.constData(), source, 0) : -1;
    if (index < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    return zip_close(archive) == 0;
}

// `count` small members named "m<n>.txt", stored. libzip would store a
// one-byte member anyway, but only after deflating it to see: for 10,000
// members that took 8 s of CPU, and two minutes on a busy machine.
inline bool writeManyMembersZip(const QString &name, int count)
{
    ZipMembers members;
    for (int i = 0; i < count; ++i)
        members.append({"m" + QByteArray::number(i) + ".txt", "x"});
    return writeZip(name, members, true);
}

// Makes the only member of a ZIP archive claim `size` bytes in its local
// header and in the central directory alike.
inline bool patchDeclaredSize(const QString &name, quint32 size)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    if (!bytes.startsWith(QByteArray("PK\x03\x04", 4)) || central < 0)
        return false;
    for (const qsizetype at : {qsizetype{22}, central + 24}) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// How late the event loop serves a 5 ms timer at worst while it runs.
class LoopLateness
{
public:
    LoopLateness()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worstMs = std::max(m_worstMs, m_clock.restart() - 5);
        });
        m_clock.start();
        m_timer.start(5);
    }
    qint64 worstMs() const { return m_worstMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_worstMs = 0;
};

// Files and folders in a folder, hidden ones too.
inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The simulator's firmware web server on 127.0.0.1 serving a folder of
// the test's own.
struct WebServerFixture
{
    WebServerFixture()
    {
        started = server.start(QStringLiteral("127.0.0.1"), 0);
    }

    QString file(const QString &name) const { return root.filePath(name); }
    void put(const QString &name, const QByteArray &bytes) const { writeFile(file(name), bytes); }

    QTemporaryDir root;
    sim::FirmwareWebServer server{root.path()};
    bool started = false;
};

} // namespace z7::test

#pragma once

#include "modemsim/firmwareweb.h"
#include "support/testutil.h"

#include <QTemporaryDir>

#include <zip.h>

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

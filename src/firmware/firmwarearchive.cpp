#include "firmware/firmwarearchive.h"

#include "firmware/catalogue.h"

#include <QFile>

#include <cstdio>
#include <memory>

#include <zip.h>

namespace z7 {

namespace {
struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Writes member `index` to `target` through "<target>.part"; the reason
// when it failed.
QString unpackMember(zip_t *archive, zip_uint64_t index, const QString &target)
{
    const std::unique_ptr<zip_file_t, ZipFileCloser> member(zip_fopen_index(archive, index, 0));
    if (!member)
        return QString::fromLocal8Bit(zip_strerror(archive));
    QFile part(target + QStringLiteral(".part"));
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return part.errorString();
    char buffer[65536];
    for (;;) {
        const zip_int64_t count = zip_fread(member.get(), buffer, sizeof buffer);
        if (count < 0) {
            const QString reason = QString::fromLocal8Bit(zip_file_strerror(member.get()));
            part.remove();
            return reason;
        }
        if (count == 0)
            break;
        if (part.write(buffer, count) != count) {
            const QString reason = part.errorString();
            part.remove();
            return reason;
        }
    }
    if (!part.flush()) {
        const QString reason = part.errorString();
        part.remove();
        return reason;
    }
    part.close();
    // rename() replaces an existing file in one step.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        part.remove();
        return QStringLiteral("cannot replace %1").arg(target);
    }
    return {};
}
} // namespace

ArchiveResult unpackArchive(const QString &zipFile, const QString &folder)
{
    ArchiveResult result;
    int code = 0;
    const std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        result.error = zipErrorText(code);
        return result;
    }
    result.isZip = true;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *stored = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        QString name = stored ? QString::fromUtf8(stored) : QString();
        const bool isFolder = name.endsWith(u'/');
        if (isFolder)
            name.chop(1);
        const QString problem = plainNameProblem(name);
        if (!problem.isEmpty()) {
            result.problems.append(QStringLiteral("\"%1\": %2").arg(stored ? QString::fromUtf8(stored) : QString(), problem));
            continue;
        }
        if (isFolder)
            continue;   // only files are unpacked
        const QString target = folder + name;
        const QString failure = unpackMember(archive.get(), index, target);
        if (failure.isEmpty())
            result.unpacked.append(target);
        else
            result.problems.append(QStringLiteral("\"%1\": %2").arg(name, failure));
    }
    return result;
}

} // namespace z7

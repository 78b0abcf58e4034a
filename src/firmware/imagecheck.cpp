/*
 * Decides whether a file may be used as the firmware image for the connected model and keeps it
 * open for the update. open() goes from the name's extension to opening, locking and reading the
 * date stamp, and stops at the first check that fails. Its result is passed to errorText() or
 * reasonText() for the wording.
 */
#include "firmware/imagecheck.h"

#include "core/fileutil.h"
#include "firmware/packeddate.h"

#include <QFileInfo>

namespace z7 {

bool FirmwareImage::extensionMatches(const QString &fileName, const QByteArray &expectedExtension)
{
    if (expectedExtension.isEmpty())
        return false;
    const QString name = QFileInfo(fileName).fileName();   // a dot in a folder name is no extension
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    // The dot is part of the comparison: "image.v2.bin" yields ".BIN", so the expected extension
    // must begin with a dot as well.
    return name.mid(dot).toUpper() == QString::fromLatin1(expectedExtension).toUpper();
}

FirmwareImage::Check FirmwareImage::open(const QString &fileName, const QByteArray &expectedExtension)
{
    // Lets go of the image and lock of an earlier open(), even when the new file is then refused.
    close();
    if (!extensionMatches(fileName, expectedExtension))
        return Check::WrongExtension;
    // Read and write, and not shared: a read-only image or one that another
    // update holds is refused, as it is in use elsewhere.
    fsFirmFile.setFileName(fileName);
    // ExistingOnly keeps ReadWrite from creating a missing file.
    if (QFileInfo(fileName).isDir() || !fsFirmFile.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return Check::CannotOpen;
    if (!lockExclusively(fsFirmFile)) {
        fsFirmFile.close();
        return Check::CannotOpen;
    }
    intFirmFileSize = fsFirmFile.size();

    QByteArray stamp;
    if (fsFirmFile.seek(stampOffset))
        stamp = fsFirmFile.read(4);
    const std::optional<QDate> date = PackedDate::fromBytes(stamp).toDate();
    // A file under 16 bytes yields fewer than four stamp bytes and is refused. The seek back to 0
    // matters because the image is sent from its first byte.
    if (stamp.size() < 4 || !date || !fsFirmFile.seek(0)) {
        close();
        return Check::InvalidTimeStamp;
    }
    m_date = *date;
    return Check::Ok;
}

void FirmwareImage::close()
{
    if (fsFirmFile.isOpen())
        fsFirmFile.close();   // the lock goes with the descriptor
}

QString FirmwareImage::errorText(Check check, const QString &fileName)
{
    switch (check) {
    case Check::WrongExtension:
        return QStringLiteral("No valid firmware file!\n\r") + fileName;
    case Check::CannotOpen:
        return QStringLiteral("File not found!\n\r") + fileName;
    case Check::InvalidTimeStamp:
        return QStringLiteral("File have invalid time stamp!\n\r") + fileName;
    case Check::Ok:
        break;
    }
    return QString();
}

QString FirmwareImage::reasonText(Check check, const QString &fileName, const QByteArray &expectedExtension)
{
    switch (check) {
    case Check::WrongExtension:
        // An empty extension stands for a model without firmware files, so the text blames the
        // modem and not the file.
        return expectedExtension.isEmpty()
                   ? QStringLiteral("the connected modem takes no firmware file (%1)").arg(fileName)
                   : QStringLiteral("the file %1 is no firmware file of the connected modem (%2 files)")
                         .arg(fileName, QString::fromLatin1(expectedExtension));
    case Check::CannotOpen:
        return QStringLiteral("the file %1 cannot be opened (missing, read-only or in use)").arg(fileName);
    case Check::InvalidTimeStamp:
        return QStringLiteral("the file %1 has no valid time stamp").arg(fileName);
    case Check::Ok:
        break;
    }
    return QString();
}

} // namespace z7

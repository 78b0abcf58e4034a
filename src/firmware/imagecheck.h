#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>

namespace z7 {

// The image file of a firmware update: its name extension must be the one
// of the connected model, bytes 12-15 hold its packed date stamp, and the
// whole file is sent from its first byte. Open (and locked against a second
// update of the same file) while the update runs.
class FirmwareImage
{
public:
    enum class Check { Ok, WrongExtension, CannotOpen, InvalidTimeStamp };

    // Checks the extension, opens the file and reads its date stamp; the
    // file stays open, at its start, only when the answer is Ok.
    Check open(const QString &fileName, const QByteArray &expectedExtension);
    void close();

    // The error box for a refused image.
    static QString errorText(Check check, const QString &fileName);
    // Why it was refused, for the event log and the update's result.
    static QString reasonText(Check check, const QString &fileName, const QByteArray &expectedExtension);
    // The extension from the last dot of the file name on, compared without
    // letter case; a model without an extension matches nothing.
    static bool extensionMatches(const QString &fileName, const QByteArray &expectedExtension);

    bool isOpen() const { return fsFirmFile.isOpen(); }
    QFile &file() { return fsFirmFile; }
    QString fileName() const { return fsFirmFile.fileName(); }
    qint64 size() const { return intFirmFileSize; }
    QDate date() const { return m_date; }

    static constexpr int stampOffset = 12;

private:
    QFile fsFirmFile;
    qint64 intFirmFileSize = 0;
    QDate m_date;
};

} // namespace z7

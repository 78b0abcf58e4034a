#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace z7::sim {

// The record of what the modem was told: every command line it received, on
// any of its links, one to a line, appended to a file and flushed as it comes
// so that a test or an operator can read it while the modem runs.
class Transcript
{
public:
    // Opens `fileName` for appending; false (and errorString()) when it cannot.
    bool open(const QString &fileName);
    QString errorString() const { return m_file.errorString(); }
    void add(const QByteArray &commandLine);

    // A command line as the transcript writes it: printable ASCII as it is,
    // a backslash and every other byte as \xNN, and the value of a secret
    // (the AES key, the Bluetooth pass key) as <masked>.
    static QByteArray lineFor(const QByteArray &commandLine);

private:
    QFile m_file;
};

} // namespace z7::sim

#pragma once

#include <QFile>
#include <QString>

#include <functional>

namespace z7::cli {

// The event log of one run as a file in the program's log folder:
// "z7cli-<date>-<time>.txt", the same lines the window's LOG page shows
// (a fleet's lines name their modem), with control characters made visible
// (boxLines). Opened with the first line; at most maxLines lines, then one
// line saying that the rest was left out. Only the newest keptFiles such
// files are kept. The folder and the file are private (0700, 0600).
class EventFile
{
public:
    static constexpr int maxLines = 20000;
    static constexpr int keptFiles = 100;

    // `failed` is told once when the file cannot be written.
    EventFile(QString logFolder, std::function<void(const QString &)> failed);

    // A line as the event log formats it; `modem` names a fleet's modem.
    void add(const QString &line, const QString &modem = QString());
    // Empty until the first line is written.
    QString fileName() const { return m_file.fileName(); }

private:
    bool open();
    void removeOldFiles();

    QString m_folder;
    std::function<void(const QString &)> m_failedNotice;
    QFile m_file;
    bool m_failed = false;
    int m_lines = 0;
};

} // namespace z7::cli

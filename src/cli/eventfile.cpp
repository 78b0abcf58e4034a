#include "cli/eventfile.h"

#include "cli/policydialogs.h"
#include "core/eventlog.h"
#include "core/fileutil.h"

#include <QDateTime>
#include <QDir>

namespace z7::cli {

EventFile::EventFile(QString logFolder, std::function<void(const QString &)> failed)
    : m_folder(std::move(logFolder))
    , m_failedNotice(std::move(failed))
{
}

void EventFile::add(const QString &line, const QString &modem)
{
    if (m_failed || m_lines > maxLines || (!m_file.isOpen() && !open()))
        return;
    QString text = line;
    if (!modem.isEmpty())
        text.insert(14, QStringLiteral("[%1] ").arg(modem));   // after the kind digit and the time
    if (++m_lines > maxLines)
        text = EventLog::formatLine(EventLog::Kind::Info, QTime::currentTime(),
                                    QStringLiteral("... further lines were left out; the file keeps the first %1.")
                                        .arg(maxLines));
    // Text from the modem (firmware and BIOS texts, answers) is in these
    // lines: a terminal that shows the file shows its control bytes and
    // does not obey them. A message of several lines goes on indented.
    if (m_file.write(boxLines(text).toUtf8() + '\n') < 0 || !m_file.flush()) {
        m_failed = true;
        if (m_failedNotice)
            m_failedNotice(QStringLiteral("the event log %1 cannot be written: %2").arg(m_file.fileName(), m_file.errorString()));
    }
}

bool EventFile::open()
{
    makePrivateFolder(m_folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 100; ++n) {
        const QString name = n == 1 ? QStringLiteral("z7cli-%1.txt").arg(stamp) : QStringLiteral("z7cli-%1-%2.txt").arg(stamp).arg(n);
        m_file.setFileName(QDir(m_folder).filePath(name));
        if (openPrivateFile(m_file, QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text)) {
            removeOldFiles();
            return true;
        }
        if (!m_file.exists())
            break;
    }
    m_failed = true;
    if (m_failedNotice)
        m_failedNotice(QStringLiteral("the event log cannot be written in %1").arg(m_folder));
    return false;
}

void EventFile::removeOldFiles()
{
    QDir folder(m_folder);
    const QStringList files = folder.entryList({QStringLiteral("z7cli-*.txt")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (qsizetype i = keptFiles; i < files.size(); ++i)
        folder.remove(files[i]);
}

} // namespace z7::cli

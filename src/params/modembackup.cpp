/*
 * Saves the modem's settings as a set file before something changes the modem, and lets the change
 * go ahead only when that worked or there was nothing to save. backUp() gets the rows through
 * SettingsFetch, save() writes them under a name built from the modem record and the time, and
 * removeOldBackups() then thins out the files of that same modem. The file name is the only index
 * of the backups: its prefix tells whose they are and its last part how old they are.
 */
#include "params/modembackup.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/fileutil.h"
#include "core/modeltable.h"
#include "core/modemtext.h"
#include "modemcmd/jobresult.h"
#include "params/modemsettings.h"
#include "params/setfile.h"

#include <QDir>

#include <algorithm>

namespace z7 {

namespace {
constexpr int partLimit = 32;   // what the modem reports goes into a file name

// Cuts to the limit first, then replaces each character outside the kept set, so "A_1/b" becomes
// "A-1-b". An underscore never survives, which leaves "_" free to separate the parts of a name; an
// empty text becomes "unknown" so that no part is missing.
QString namePart(const QByteArray &text)
{
    QString part = fromModem(text.trimmed().left(partLimit));
    for (QChar &c : part) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
                          || c == u'-';
        if (!kept)
            c = u'-';
    }
    return part.isEmpty() ? QStringLiteral("unknown") : part;
}

// The closing underscore matters: without it the prefix for serial number 12 would also match the
// files of 123.
QString modemPrefix(const TModemData &modem)
{
    return namePart(modem.astrKvtTyp) + u'_' + namePart(modem.astrKvtSerNr) + u'_';
}

// The date-time part of a backup's name, by which they sort.
QString stampOf(const QString &name)
{
    // The text after the last underscore up to the last dot. This relies on namePart() letting no
    // underscore through and on the time being the last part.
    const qsizetype from = name.lastIndexOf(u'_') + 1;
    return name.mid(from, name.lastIndexOf(u'.') - from);
}
} // namespace

ModemBackup::ModemBackup(SettingsFetch &fetch, const TModemData &record, EventLog &eventLog, Dialogs &dialogs,
                         QString folder, quint64 seed, QObject *parent)
    : QObject(parent)
    , m_fetch(fetch)
    , m_record(record)
    , m_eventLog(eventLog)
    , m_dialogs(dialogs)
    , m_folder(std::move(folder))
    , m_seed(seed)
{
}

QString ModemBackup::fileName(const TModemData &modem, const QDateTime &when)
{
    return modemPrefix(modem) + namePart(modem.astrKvtFirmVer) + u'_'
           + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + setFileKind(modem.bytKvtTyp).extension;
}

void ModemBackup::removeOldBackups(const QString &folder, const TModemData &modem, int keep)
{
    QDir dir(folder);
    // namePart() leaves no "*", "?" or "[" in the prefix, so the only wildcard in the pattern is
    // the one added here.
    QStringList backups = dir.entryList({modemPrefix(modem) + u'*' + setFileKind(modem.bytKvtTyp).extension},
                                        QDir::Files | QDir::NoDotAndDotDot);
    // Sorting by whole names would order by firmware first, and 1.10 would come before 1.9
    // whatever their age. The time has fixed-width fields, so text order is time order, and a
    // numbered name such as "-02" sorts after the plain one of the same second.
    std::stable_sort(backups.begin(), backups.end(),
                     [](const QString &a, const QString &b) { return stampOf(a) < stampOf(b); });
    // With 53 files and a keep of 50 the indexes 0, 1 and 2 go; with 50 or fewer nothing does.
    for (qsizetype i = 0; i + keep < backups.size(); ++i)
        dir.remove(backups.at(i));
}

void ModemBackup::backUp(const QString &change, std::function<Refusal()> check,
                         std::function<void(const JobResult &)> then)
{
    const QString job = QStringLiteral("BACKUP");
    // When switched off, `check` is not asked and `then` runs before this method returns.
    if (!m_enabled) {
        then(JobResult::done(job));
        return;
    }
    // The callback may run after this method has returned, so it holds its own copies of `change`
    // and `then`.
    m_fetch.fetch(job, std::move(check), [this, change, then = std::move(then)](const JobResult &fetched) {
        if (!fetched.isDone()) {
            m_eventLog.addEventError(QStringLiteral("BACKUP: none made; %1 does not go ahead").arg(change));
            return then(fetched);
        }
        // A successful fetch without rows still counts as done: the change goes ahead, and the
        // result names no file.
        if (m_fetch.rows().isEmpty()) {
            m_eventLog.addEventInfo(
                QStringLiteral("BACKUP: the %1 keeps no parameters to back up").arg(fromModem(m_record.astrKvtTyp)));
            return then(fetched);
        }
        // An empty text from save() means success. Any other text becomes the reason of a refusal,
        // which holds the change back.
        if (const QString error = save(change, m_fetch.rows()); !error.isEmpty())
            return then(JobResult::ended(fetched.job, JobOutcome::Refused, JobCause::File, error));
        JobResult backup = fetched;
        backup.file = m_lastFile;
        then(backup);
    });
}

QString ModemBackup::save(const QString &change, const QList<ParameterRow> &rows)
{
    // Cleared first, so that after a failed save lastFile() does not name an earlier backup.
    m_lastFile.clear();
    const TModemData &modem = m_record;
    makePrivateFolder(m_folder);
    const QString base = fileName(modem, m_now());
    QString name = QDir(m_folder).filePath(base);
    // A second backup within the same second gets a number after the time.
    const QString extension = setFileKind(modem.bytKvtTyp).extension;
    // The number goes in before the extension: a name ending in "-101500" plus extension becomes
    // "-101500-02" plus extension, then "-03" and so on.
    for (int n = 2; QFile::exists(name) && n < 100; ++n)
        name = QDir(m_folder).filePath(base.chopped(extension.size()) + QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'))
                                       + extension);
    if (const QString error = saveSetFile(rows, name, m_seed); !error.isEmpty()) {
        const QString message = QStringLiteral("No backup could be saved, so %1 does not go ahead:\n\r%2").arg(change, error);
        m_eventLog.addEventError(QStringLiteral("BACKUP: ") + error);
        m_dialogs.show(Dialogs::Box::Error, message);
        return QStringLiteral("no backup could be saved: ") + error;
    }
    m_lastFile = name;
    m_eventLog.addEventInfo(QStringLiteral("BACKUP: %1 settings of the %2 saved to %3")
                                .arg(rows.size())
                                .arg(fromModem(modem.astrKvtTyp), QDir::toNativeSeparators(name)));
    // Old files go only after the new one is saved, so a failed save costs no earlier backup. The
    // new file counts towards the number kept.
    removeOldBackups(m_folder, modem);
    return {};
}

} // namespace z7

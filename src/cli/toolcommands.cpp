// The commands that run one job of the modem tools, the gate, the log
// download or the firmware update.
#include "cli/modemcommand.h"
#include "cli/outcome.h"
#include "cli/rowformats.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "firmware/packeddate.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace z7::cli {

namespace {
// "identify" and "version": the gate as a job of its own, then what it found.
class GateCommand : public ModemCommand
{
public:
    GateCommand(ModemStation &station, const CommandLine &line, Console &console, bool version)
        : ModemCommand(station, line, console)
        , m_version(version)
    {
    }

protected:
    void run() override
    {
        beginJob();
        GateJob &gate = modem().gate();
        // Connected before the check starts, so a result that comes at once is not lost.
        connect(&gate, &GateJob::finished, this, [this](const JobResult &result) {
            if (!result.isDone()) {
                finishWith(result);
                return;
            }
            // The command counts as done only when its output could be written.
            if (writeResult(output(), QString()))
                finish(ExitCode::Done);
        });
        gate.check(m_version ? QStringLiteral("MODEM VERSION") : QStringLiteral("IDENTIFY"));
    }

private:
    QByteArray output()
    {
        if (m_version) {
            // The text parts its lines with LF CR, in that order; splitting at the usual CR LF
            // would not find the same breaks. Each line is escaped on its own, and then gets a
            // plain line feed.
            QStringList lines = modem().identifier().modemInfoText().split(QStringLiteral("\n\r"));
            for (QString &line : lines)
                line = escapedForDisplay(line) + u'\n';
            return lines.join(QString()).toUtf8();
        }
        const auto fields = identityFields(modem().record(), m_station.target().text());
        return m_line.json ? QJsonDocument(identityJson(fields)).toJson(QJsonDocument::Indented) : identityTable(fields);
    }

    // Chooses both the name under which the gate runs and the form of the output.
    bool m_version;
};

// "aes-key --from-file F": the key goes to the modem as the window sends it
// from the clipboard; it is read from the file into memory only.
class AesKeyCommand : public ModemCommand
{
public:
    static constexpr qint64 maxKeyFileSize = 4096;

    using ModemCommand::ModemCommand;

protected:
    void run() override
    {
        // The key is read before the job begins, so a bad file ends the command without touching
        // the modem. An empty result means readKey has already called finish.
        const std::optional<QString> key = readKey();
        if (!key)
            return;
        beginJob();
        // The clipboard answer must be in place before the job starts, because the job takes the
        // key from there.
        m_station.dialogs.setClipboard(*key);
        AesKeyJob &job = modem().tools().aesKeyJob();
        connect(&job, &AesKeyJob::finished, this, [this](const JobResult &result) {
            // Cleared whatever the result was, and before the command finishes, so the key does
            // not stay in the dialogs after the job.
            m_station.dialogs.clearClipboard();
            finishWith(result);
        });
        job.start();
    }

private:
    std::optional<QString> readKey()
    {
        QFile file(m_line.fromFile);
        // The plain-file test comes first, so a folder is refused with the same message as a file
        // that will not open.
        if (!QFileInfo(m_line.fromFile).isFile() || !file.open(QIODevice::ReadOnly)) {
            finish(ExitCode::File, QStringLiteral("the key file %1 cannot be read").arg(m_line.fromFile));
            return std::nullopt;
        }
        // One byte more than allowed is read: 4096 bytes pass, while 4097 tell that the file is
        // too long.
        QByteArray bytes = file.read(maxKeyFileSize + 1);
        const QString key = trimControls(fromModem(bytes));
        // Overwriting keeps the array's length, so the size test on the next line still sees how
        // many bytes were read.
        bytes.fill('\0');
        // A line break still present after the trimming means more than one line, which is refused
        // rather than sent as a key.
        if (bytes.size() > maxKeyFileSize || key.isEmpty() || key.contains(u'\n') || key.contains(u'\r')) {
            finish(ExitCode::File, QStringLiteral("the key file %1 does not hold one line with the key").arg(m_line.fromFile));
            return std::nullopt;
        }
        return key;
    }
};

// "log": the download; the save question is answered with --out, a fleet's
// file, or a file in a temporary folder that goes to standard output.
class LogCommand : public ModemCommand
{
public:
    using ModemCommand::ModemCommand;

protected:
    void run() override
    {
        beginJob();
        // The temporary folder matters only when the log goes to standard output, so its failure
        // does not stop a download into a named file.
        if (toStandardOutput() && !m_tempDir.isValid()) {
            finish(ExitCode::File, QStringLiteral("no temporary folder for the log: %1").arg(m_tempDir.errorString()));
            return;
        }
        // Set before the download starts, since its save question is answered through this
        // function. The name is made when the question comes, so m_outputName sees the modem's
        // record as it is then.
        m_station.dialogs.setFileAnswer([this](const FileDialogRequest &request) {
            if (!m_line.out.isEmpty())
                return m_line.out;
            if (m_outputName)
                return m_outputName(modem().record(), QStringLiteral("txt"));
            return m_tempDir.filePath(request.proposedName);
        });
        ModemLogDownload &download = modem().logDownload();
        connect(&download, &ModemLogDownload::finished, this, &LogCommand::ended);
        // The progress counts blocks, which the function turns into bytes for the rate. The count
        // is widened to 64 bits before the multiplication, so a long log does not overflow an int.
        m_view = m_console.watch(download.progress(),
                                 {QStringLiteral("Transfer modem log file..."), QString(),
                                  [](int blocks) { return qint64{blocks} * ModemLogDownload::blockSize; }});
        download.start();
    }

private:
    // Also tells ended() whether the file it gets is the temporary copy or the user's own.
    bool toStandardOutput() const { return m_line.out.isEmpty() && !m_outputName; }

    void ended(const JobResult &result)
    {
        // The progress view goes first, so it cannot draw between the lines written below.
        m_view.reset();
        // When the log goes to standard output, its text is the result and no JSON is mixed into
        // it. With --json, the JSON result is written if the log was saved elsewhere or no file
        // came about.
        if (!result.file.isEmpty() && toStandardOutput()) {
            QFile file(result.file);
            if (!file.open(QIODevice::ReadOnly)) {
                finish(ExitCode::File, QStringLiteral("log: %1 cannot be read back").arg(result.file));
                return;
            }
            if (!writeResult(file.readAll(), QString()))
                return;
        } else if (m_line.json && !writeResult(QJsonDocument(resultJson(result)).toJson(), QString())) {
            return;
        }
        // Handled after the output, so the part that arrived is passed on before the command ends
        // with the exit code of a cut-short download.
        if (result.partial) {
            // What came is saved, named as partial; the log is cut short all the same.
            const QString where = toStandardOutput() ? QStringLiteral("went to standard output")
                                                     : QStringLiteral("is saved to %1").arg(result.file);
            finish(exitCodeOf(result, m_station.dialogs),
                   QStringLiteral("log: partial: %1; what came %2 (partial)").arg(result.reason, where));
            return;
        }
        finishWith(result);
    }

    // The folder is deleted together with this object, so the log must be read back while the
    // command still exists, as ended() does.
    QTemporaryDir m_tempDir;
    std::unique_ptr<ProgressView> m_view;
};

// "flash IMAGE [--yes-older] [--dry-run] [--no-backup] [--json]": the
// backup, then the update. A dry run goes as far as the flash's date and
// leaves the loader there (NAK), so none of the image is sent and nothing
// needs a backup.
class FlashCommand : public ModemCommand
{
public:
    using ModemCommand::ModemCommand;

protected:
    void run() override
    {
        // A missing argument gives an empty name, which the file test below refuses.
        const QString image = m_line.arguments.value(0);
        if (!QFileInfo(image).isFile()) {
            finish(ExitCode::File, QStringLiteral("flash: the image %1 is not a file that can be read").arg(image));
            return;
        }
        beginJob();
        FirmwareUpdate &update = modem().firmware();
        connect(&update, &FirmwareUpdate::finished, this, &FlashCommand::ended);
        // The update can end in two ways: the firmware job finishes, or the modem object refuses
        // before that. Both lead to the same handler; without this connection a refusal would
        // leave the command waiting.
        connect(&modem(), &Modem::firmwareRefused, this, &FlashCommand::ended);
        const TModemData &record = modem().record();
        // The record is held by reference and read at each call, so a sector size filled in after
        // this point is used. A size of 0 counts as 1, which keeps the amounts from all being
        // zero; with a size of 512, 10 sectors make 5120 bytes.
        m_view = m_console.watch(update.progress(), {QStringLiteral("Firmware update"), QString(), [&record](int sectors) {
                                                         return qint64{sectors} * std::max(record.intFlashSectSize, 1);
                                                     }});
        // A dry run starts the firmware job directly and so passes by the backup settings and
        // updateFirmware below.
        if (m_line.dryRun) {
            update.startUpdate(image, FirmwareUpdate::Run::CheckDates);
            return;
        }
        // Set either way on each run: the backup is on only if the setup asks for it and
        // --no-backup is absent. This must come before updateFirmware, which the choice is meant
        // for.
        modem().parameters().backup().setEnabled(modem().setup().backup && !m_line.noBackup);
        if (m_line.noBackup)
            m_console.message(QStringLiteral("flash: no backup of the modem's settings (--no-backup)"));
        modem().updateFirmware(image);
    }

private:
    void ended(const JobResult &result)
    {
        m_view.reset();
        // A dry run that ends well is done but has flashed nothing, so both conditions are needed.
        const bool flashed = result.isDone() && !m_line.dryRun;
        // The JSON is written for failed and declined updates too, before the exit code is
        // settled, so scripts get a result in those cases as well.
        if (m_line.json && !writeResult(QJsonDocument(flashJson(result, flashed)).toJson(), QString()))
            return;
        // The table is for a dry run that reached both dates; its last line then reads "flashed
        // no".
        if (m_line.dryRun && result.isDone() && !m_line.json && !writeResult(datesTable(flashed), QString()))
            return;
        // Results take the common ending unless the update was declined because a date question
        // lacked its flag. A refusal for another reason must not be reported as a matter of
        // --yes-older.
        if (result.isDone() || result.cause != JobCause::Declined
            || !(m_station.dialogs.lackedFlagFor(Question::AbortNotNewerImage)
                 || m_station.dialogs.lackedFlagFor(Question::AbortUnknownFlashDate))) {
            finishWith(result);
            return;
        }
        // The date question the command line did not answer stops the update before anything is sent.
        const FirmwareUpdate &update = modem().firmware();
        // A usage error, since the same command with the flag added would get past this question.
        finish(ExitCode::Usage,
               QStringLiteral("flash stopped before sending anything: the image is dated %1, the modem's flash %2; "
                              "--yes-older flashes an image that is not newer")
                   .arg(shortDateText(update.fileDate()), shortDateText(update.flashDate())));
    }

    // The result with the image's date and the flash's (null when its stamp
    // is no date): what a dry run compares, and what a flash went by.
    QJsonObject flashJson(const JobResult &result, bool flashed)
    {
        const FirmwareUpdate &update = modem().firmware();
        QJsonObject json = resultJson(result);
        json.insert(QStringLiteral("image"), m_line.arguments.value(0));
        json.insert(QStringLiteral("image_date"), update.fileDate().toString(Qt::ISODate));
        const std::optional<QDate> flashDate = update.knownFlashDate();
        // An unreadable stamp is written as null, so the key is present in either case.
        json.insert(QStringLiteral("flash_date"), flashDate ? QJsonValue(flashDate->toString(Qt::ISODate)) : QJsonValue());
        json.insert(QStringLiteral("flashed"), flashed);
        return json;
    }

    // Shows the same dates as flashJson as name and value lines, reusing the two columns of
    // identityTable. An unknown flash date is spelled out as "unknown" here.
    QByteArray datesTable(bool flashed)
    {
        const FirmwareUpdate &update = modem().firmware();
        const std::optional<QDate> flashDate = update.knownFlashDate();
        return identityTable({{QStringLiteral("image"), m_line.arguments.value(0)},
                              {QStringLiteral("image_date"), update.fileDate().toString(Qt::ISODate)},
                              {QStringLiteral("flash_date"), flashDate ? flashDate->toString(Qt::ISODate) : QStringLiteral("unknown")},
                              {QStringLiteral("flashed"), flashed ? QStringLiteral("yes") : QStringLiteral("no")}});
    }

    std::unique_ptr<ProgressView> m_view;
};
} // namespace

std::unique_ptr<ModemCommand> createIdentify(ModemStation &station, const CommandLine &line, Console &console)
{
    // The flag is what sets the two commands apart: false prints the identity fields, true the
    // modem's version text.
    return std::make_unique<GateCommand>(station, line, console, false);
}

std::unique_ptr<ModemCommand> createVersion(ModemStation &station, const CommandLine &line, Console &console)
{
    return std::make_unique<GateCommand>(station, line, console, true);
}

std::unique_ptr<ModemCommand> createAesKey(ModemStation &station, const CommandLine &line, Console &console)
{
    return std::make_unique<AesKeyCommand>(station, line, console);
}

std::unique_ptr<ModemCommand> createLog(ModemStation &station, const CommandLine &line, Console &console)
{
    return std::make_unique<LogCommand>(station, line, console);
}

std::unique_ptr<ModemCommand> createFlash(ModemStation &station, const CommandLine &line, Console &console)
{
    return std::make_unique<FlashCommand>(station, line, console);
}

} // namespace z7::cli

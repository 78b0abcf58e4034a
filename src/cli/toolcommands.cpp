// The commands that run one job of the modem tools, the gate, the log
// download or the firmware update.
#include "cli/flashresult.h"
#include "cli/modemcommand.h"
#include "cli/outcome.h"
#include "cli/rowformats.h"
#include "core/modemtext.h"
#include "core/textutil.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace z7::cli {

namespace {
const QString notDetected = QStringLiteral("Modem not detected!");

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
        if (!beginJob())
            return;
        const QString job = m_version ? QStringLiteral("MODEM VERSION") : QStringLiteral("IDENTIFY");
        m_running = m_station.identifier.checkModem(job, [this](bool detected) {
            m_running = false;
            if (!detected)
                m_station.dialogs.show(Dialogs::Box::Error, notDetected);
            if (!detected || m_station.evidence().stopRequested) {
                finishFailed(commandName(m_line.command));
                return;
            }
            if (writeResult(result(), QString()))
                finish(ExitCode::Done);
        });
        if (!m_running)
            finishFailed(commandName(m_line.command));
    }

    // The gate has no stop of its own: closing the link ends it on its next
    // tick, and nothing of it is half done.
    bool stopJob() override
    {
        if (!m_running)
            return false;
        m_station.closeLink();
        return true;
    }

private:
    QByteArray result() const
    {
        if (m_version) {
            QStringList lines = m_station.identifier.modemInfoText().split(QStringLiteral("\n\r"));
            for (QString &line : lines)
                line = escapedForDisplay(line) + u'\n';
            return lines.join(QString()).toUtf8();
        }
        const auto fields = identityFields(m_station.link.ModemData, m_station.target().text());
        return m_line.json ? QJsonDocument(identityJson(fields)).toJson(QJsonDocument::Indented) : identityTable(fields);
    }

    bool m_version;
    bool m_running = false;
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
        const std::optional<QString> key = readKey();
        if (!key)
            return;
        if (!beginJob())
            return;
        m_station.dialogs.setClipboard(*key);
        connect(&m_station.link.conversation(), &ModemConversation::busyChanged, this, [this](bool busy) {
            if (!busy)
                ended();
        });
        m_station.tools.initialAesKey();
        if (!m_station.tools.isSendingAesKey() && !m_station.link.conversation().isBusy())
            ended();
    }

    bool stopJob() override
    {
        if (!m_station.tools.isSendingAesKey())
            return false;
        m_station.closeLink();
        return true;
    }

private:
    std::optional<QString> readKey()
    {
        QFile file(m_line.fromFile);
        if (!QFileInfo(m_line.fromFile).isFile() || !file.open(QIODevice::ReadOnly)) {
            finish(ExitCode::File, QStringLiteral("the key file %1 cannot be read").arg(m_line.fromFile));
            return std::nullopt;
        }
        QByteArray bytes = file.read(maxKeyFileSize + 1);
        const QString key = trimControls(fromModem(bytes));
        bytes.fill('\0');
        if (bytes.size() > maxKeyFileSize || key.isEmpty() || key.contains(u'\n') || key.contains(u'\r')) {
            finish(ExitCode::File, QStringLiteral("the key file %1 does not hold one line with the key").arg(m_line.fromFile));
            return std::nullopt;
        }
        return key;
    }

    void ended()
    {
        if (isFinished())
            return;
        m_station.dialogs.clearClipboard();
        const JobEvidence &evidence = m_station.evidence();
        if (evidence.infos.contains(QStringLiteral("AES Key initialised.")) && !evidence.linkDropped
            && !evidence.stopRequested)
            finish(ExitCode::Done);
        else
            finishFailed(QStringLiteral("aes-key"));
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
        if (!beginJob())
            return;
        if (m_line.out.isEmpty() && !m_outputName && !m_tempDir.isValid()) {
            finish(ExitCode::File, QStringLiteral("no temporary folder for the log: %1").arg(m_tempDir.errorString()));
            return;
        }
        m_station.dialogs.setFileAnswer([this](const FileDialogRequest &request) {
            if (!m_line.out.isEmpty())
                m_savedTo = m_line.out;
            else if (m_outputName)
                m_savedTo = m_outputName(m_station.link.ModemData, QStringLiteral("txt"));
            else
                m_savedTo = m_tempDir.filePath(request.proposedName);
            return m_savedTo;
        });
        connect(&m_station.logDownload, &ModemLogDownload::finished, this, &LogCommand::ended);
        m_view = m_console.watch(m_station.logDownload.progress(),
                                 {QStringLiteral("Transfer modem log file..."), QString(),
                                  [](int blocks) { return qint64{blocks} * ModemLogDownload::blockSize; }});
        if (!m_station.logDownload.start())
            finishFailed(QStringLiteral("log"));
    }

    bool stopJob() override
    {
        if (!m_station.logDownload.isRunning())
            return false;
        m_station.logDownload.stop(QStringLiteral("interrupted"));
        return true;
    }

private:
    void ended()
    {
        m_view.reset();
        const JobEvidence &evidence = m_station.evidence();
        const bool saved = hasEvent(evidence, QStringLiteral("LOG DOWNLOAD: "), QStringLiteral(" bytes saved to "));
        if (!saved) {
            if (!m_savedTo.isEmpty() && !evidence.stopRequested && !evidence.linkDropped)
                finish(ExitCode::File, QStringLiteral("log: the log could not be saved to %1").arg(m_savedTo));
            else
                finishFailed(QStringLiteral("log"));
            return;
        }
        if (m_line.out.isEmpty() && !m_outputName) {
            QFile file(m_savedTo);
            if (!file.open(QIODevice::ReadOnly)) {
                finish(ExitCode::File, QStringLiteral("log: %1 cannot be read back").arg(m_savedTo));
                return;
            }
            if (!writeResult(file.readAll(), QString()))
                return;
        }
        // A modem that fell silent before its last block: what came is saved, but the log is cut short.
        if (evidence.errors.filter(QStringLiteral("LOG DOWNLOAD: the modem sent ")).isEmpty())
            finish(ExitCode::Done);
        else
            finish(ExitCode::TimeOut, QStringLiteral("log: the modem fell silent before its last block; what came was saved"));
    }

    QTemporaryDir m_tempDir;
    QString m_savedTo;
    std::unique_ptr<ProgressView> m_view;
};

// "flash IMAGE [--yes-older]".
class FlashCommand : public ModemCommand
{
public:
    using ModemCommand::ModemCommand;

protected:
    void run() override
    {
        const QString image = m_line.arguments.value(0);
        if (!QFileInfo(image).isFile()) {
            finish(ExitCode::File, QStringLiteral("flash: the image %1 is not a file that can be read").arg(image));
            return;
        }
        if (!beginJob())
            return;
        connect(&m_station.firmware, &FirmwareUpdate::finished, this, [this, image] {
            m_view.reset();
            const FlashResult result = flashResult(m_station.firmware, image, m_station.evidence(), m_station.dialogs);
            finish(result.code, result.message);
        });
        FirmwareUpdate &update = m_station.firmware;
        const TModemData &modem = m_station.link.ModemData;
        m_view = m_console.watch(update.progress(), {QStringLiteral("Firmware update"), QString(), [&modem](int sectors) {
                                                         return qint64{sectors} * std::max(modem.intFlashSectSize, 1);
                                                     }});
        if (!update.startUpdate(image))
            finishFailed(QStringLiteral("flash"));
    }

    bool stopJob() override
    {
        if (!m_station.firmware.isRunning())
            return false;
        m_station.firmware.stop(QStringLiteral("interrupted"));
        return true;
    }

private:
    std::unique_ptr<ProgressView> m_view;
};
} // namespace

std::unique_ptr<ModemCommand> createIdentify(ModemStation &station, const CommandLine &line, Console &console)
{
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

#include "modemlog/logdownload.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/fileutil.h"
#include "core/textutil.h"
#include "link/modemlink.h"

#include <QDateTime>
#include <QFileInfo>

namespace z7 {

namespace {
constexpr char syn = 0x16;
constexpr char ack = 0x06;
constexpr char esc = 0x1B;
const QString job = QStringLiteral("LOG DOWNLOAD");
} // namespace

ModemLogDownload::ModemLogDownload(ModemLink &link, Dialogs &dialogs, EventLog &eventLog, QString logFolder,
                                   QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_eventLog(eventLog)
    , m_logFolder(std::move(logFolder))
{
    timReadLog.setInterval(tickMs);
    timReadLog.setTimerType(Qt::PreciseTimer);
    connect(&timReadLog, &QTimer::timeout, this, &ModemLogDownload::tick);
    connect(&m_link, &ModemLink::linkStateChanged, this, &ModemLogDownload::linkStateChanged);
    // A block that completes is taken at once rather than on the next tick:
    // the next block is asked for while the line would otherwise stand idle.
    connect(&m_link, &ModemLink::answerCollected, this, [this] {
        if (stateReadLog == srlReadWait && timReadLog.isActive() && m_wait.isComplete(m_link.modemAns()))
            tick();
    });
}

QString ModemLogDownload::statusText(TStateReadLog state)
{
    switch (state) {
    case srlGo: return QStringLiteral("GO!");
    case srlGet: return QStringLiteral("Send GET command...");
    case srlSendHsGo: return QStringLiteral("Send HS sequence...");
    case srlReadGo: return QStringLiteral("Read log begin...");
    case srlReadNextBlock: return QStringLiteral("Read log next block...");
    case srlReadWait: return QStringLiteral("Read log...");
    case srlSave: return QStringLiteral("Save log to file...");
    case srlAbort: return QStringLiteral("ABORT!");
    case srlEnd: break;
    }
    return QStringLiteral("END!");
}

QString ModemLogDownload::proposedFileName(const QDateTime &when)
{
    return nowStampText(when) + QStringLiteral(" - Modem Logfile.txt");
}

void ModemLogDownload::setReadLogState(TStateReadLog state)
{
    stateReadLog = state;
    emit statusChanged(statusText(state));
}

bool ModemLogDownload::start()
{
    ModemConversation &conversation = m_link.conversation();
    if (!conversation.begin(job)) {
        m_dialogs.infoBox(conversation.busyMessage());
        return false;
    }
    m_wait.clear();
    m_linkLost = false;
    m_answerSeen = -1;
    m_quietWaits = 0;
    m_logBytes = 0;
    setReadLogState(srlGo);
    timReadLog.start();
    return true;
}

void ModemLogDownload::tick()
{
    if (m_linkLost && stateReadLog != srlSave && stateReadLog != srlEnd) {
        // A dropped link ends the download at once; nothing can be asked of the modem any more.
        m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: the link closed after %1 of %2 blocks; nothing was saved")
                                     .arg(blocksReceived())
                                     .arg(intBlocksMax + 1));
        m_wait.clear();
        setReadLogState(srlEnd);
    }
    runExchangeTick(timReadLog, m_wait, m_link.modemAns(), stateReadLog == srlEnd, [this] { timedOut(); },
                    [this] { act(stateReadLog); });
}

// Before the first block a silent modem aborts the download. A block after
// the first that does not come means the modem has sent all it has: the
// blocks received are offered for saving.
void ModemLogDownload::timedOut()
{
    if (stateReadLog == srlReadWait && intBlocksPos > 0) {
        const QString text = QStringLiteral("LOG DOWNLOAD: the modem sent %1 of %2 blocks").arg(intBlocksPos).arg(intBlocksMax + 1);
        if (intBlocksPos == intBlocksMax)
            m_eventLog.addEventInfo(text);
        else
            m_eventLog.addEventError(text);
        m_logBytes = m_link.modemAns().size();   // the modem has fallen silent: all it sent is the log
        setReadLogState(srlSave);
        return;
    }
    setReadLogState(srlAbort);
    // The box must not hold the tick up: ESC goes out and the panel hides while it is open.
    QTimer::singleShot(0, this, [this] { m_dialogs.infoBox(QStringLiteral("TimeOut")); });
}

void ModemLogDownload::act(TStateReadLog state)
{
    switch (state) {
    case srlGo:
        if (!m_link.isModemOpen())
            m_link.connectModem();
        if (!m_link.isModemOpen()) {
            m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: the link could not be opened"));
            setReadLogState(srlEnd);
            return;
        }
        m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: started"));
        emit captionChanged(QStringLiteral("Transfer modem log file..."));
        emit actionChanged(QString());
        emit progressChanged(0);
        emit panelVisible(true);
        m_wait.clear();
        m_link.startLogModemAns();
        setReadLogState(srlGet);
        return;
    case srlGet:
        m_link.clearModemAns();
        m_link.sendModemRaw("sys log get\r");
        m_wait.waitForText(" exit.");
        setReadLogState(srlSendHsGo);
        return;
    case srlSendHsGo:
        // The rest of the " exit." line may still be on its way, and must not
        // be taken for the block count: SYN goes out once the line has been
        // quiet for a tick.
        if (m_link.modemAns().size() != m_answerSeen && ++m_quietWaits < AnswerWait::waitTicks) {
            m_answerSeen = m_link.modemAns().size();
            return;
        }
        m_link.clearModemAns();
        m_link.sendModemRaw(QByteArray(1, syn));
        m_wait.waitForLength(2);
        setReadLogState(srlReadGo);
        return;
    case srlReadGo: {
        const QByteArray &count = m_link.modemAns();
        intBlocksPos = 0;
        intBlocksMax = static_cast<quint8>(count[0]) * 256 + static_cast<quint8>(count[1]);
        emit progressMaximumChanged(intBlocksMax);
        m_link.clearModemAns();
        setReadLogState(srlReadNextBlock);
        return;
    }
    case srlReadNextBlock:
        // The next ACK goes out only when the block before it is complete, so
        // the log holds exactly the blocks the modem sent.
        m_link.sendModemRaw(QByteArray(1, ack));
        m_wait.waitForLength((intBlocksPos + 1) * blockSize);
        setReadLogState(srlReadWait);
        return;
    case srlReadWait:
        emit progressChanged(intBlocksPos);
        emit actionChanged(QStringLiteral("%1 / %2").arg(intBlocksMax * blockSize).arg(intBlocksPos * blockSize));
        if (intBlocksPos < intBlocksMax) {
            ++intBlocksPos;
            setReadLogState(srlReadNextBlock);
            act(srlReadNextBlock);
        } else {
            m_logBytes = (intBlocksPos + 1) * blockSize;   // what comes after the last block is not the log
            setReadLogState(srlSave);
        }
        return;
    case srlSave:
        saveLog();
        setReadLogState(srlEnd);
        return;
    case srlAbort:
        m_link.sendModemRaw(QByteArray(1, esc));
        m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: stopped after %1 blocks").arg(blocksReceived()));
        setReadLogState(srlEnd);
        return;
    case srlEnd:
        break;
    }
    m_link.clearModemAnswers();
    m_link.stopLogModemAns();
    emit panelVisible(false);
    m_link.conversation().end();
}

void ModemLogDownload::saveLog()
{
    if (!m_dialogs.confirmBox(QStringLiteral("Do you want save log file now?"))) {
        m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: %1 bytes received, not saved").arg(m_logBytes));
        return;
    }
    FileDialogRequest request{m_logFolder, QStringLiteral("Log File|*.txt"), QStringLiteral(".txt"),
                              proposedFileName(QDateTime::currentDateTime())};
    // A failed write loses nothing: the dialog comes again until the log is
    // saved or the operator cancels.
    for (;;) {
        const QString name = m_dialogs.saveFileName(request);
        if (name.isEmpty()) {
            m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: %1 bytes received, not saved").arg(m_logBytes));
            return;
        }
        const QByteArray log = m_link.modemAns().left(m_logBytes);
        try {
            saveBytes(log, name);
            m_eventLog.addEventInfo(QStringLiteral("LOG DOWNLOAD: %1 bytes saved to %2").arg(log.size()).arg(name));
            return;
        } catch (const FileError &error) {
            m_eventLog.addEventError(QStringLiteral("LOG DOWNLOAD: ") + error.message());
            m_dialogs.errorBox(error.message());
            const QFileInfo tried(name);
            request.folder = tried.absolutePath();
            request.proposedName = tried.fileName();
        }
    }
}

void ModemLogDownload::linkStateChanged(bool open)
{
    if (!open && stateReadLog != srlEnd)
        m_linkLost = true;
}

int ModemLogDownload::blocksReceived() const
{
    if (stateReadLog != srlReadNextBlock && stateReadLog != srlReadWait && stateReadLog != srlSave)
        return 0;
    return static_cast<int>(m_link.modemAns().size() / blockSize);
}

} // namespace z7

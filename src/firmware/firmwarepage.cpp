/*
 * Drives the page on which firmware is listed, downloaded or picked from disk, and flashed. The
 * list path runs from mbtnGetWebInfoClick, through the gate when the link is closed, to fetchList
 * and listFetched, which fills the box. A chosen entry goes on through mbtnDownloadClick and
 * downloadFinished, a local file through myButton2Click and fileGateChecked; both end in
 * offerImage, which sets the image that mbtnUpdateClick hands over. m_listHasEntries,
 * m_updateAllowed and m_updating hold the page's state. refreshControls derives the enabled
 * controls from them and from the services, so it has to run after they change.
 */
#include "firmware/firmwarepage.h"

#include "controls/placed.h"
#include "controls/mybutton.h"
#include "controls/myprogressbar.h"
#include "core/busylock.h"
#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modeltable.h"
#include "core/modemtext.h"
#include "core/progress.h"
#include "core/textutil.h"
#include "firmware/catalogue.h"
#include "firmware/firmwareupdate.h"
#include "firmware/webupdate.h"
#include "link/modemlink.h"
#include "modemcmd/modemdata.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

namespace z7 {

namespace {
// Tells apart a usable server, a blank setting and one that gives no address; the last is quoted,
// with its unprintable characters escaped.
QString serverText(const WebUpdate &web)
{
    if (web.hasServer())
        return QStringLiteral("Firmware web server: %1").arg(web.server().toString());
    if (web.serverSetting().trimmed().isEmpty())
        return QStringLiteral("Firmware web server: not set (%1= in settings.ini)").arg(QLatin1String(WebUpdate::settingKey));
    return QStringLiteral("Firmware web server: \"%1\" is no http:// address").arg(escapedForDisplay(web.serverSetting()));
}

const QString getListCaption = QStringLiteral("get firmware list from web server");
const QString stopListCaption = QStringLiteral("stop getting firmware list");
} // namespace

FirmwarePage::FirmwarePage(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_gate(services.jobs)
    , m_mbtnGetWebInfo(named(new TMyButton(getListCaption, this), "mbtnGetWebInfo",
                             {16, 16, 220, 25}))
    , m_lblWebServer(named(new QLabel(this), "lblWebServer", {248, 16, 433, 25}))
    , m_acbxFirmFile(named(new QComboBox(this), "acbxFirmFile", {16, 54, 473, 22}))
    , m_mbtnDownload(named(new TMyButton(QStringLiteral("download selected firmware"), this), "mbtnDownload",
                           {501, 52, 180, 25}))
    , m_edtFirmFile(named(new QLineEdit(this), "edtFirmFile", {16, 92, 473, 22}))
    , m_myButton2(named(new TMyButton(QStringLiteral("load local firmware file"), this), "MyButton2", {501, 90, 180, 25}))
    , m_mbtnUpdate(named(new TMyButton(QStringLiteral("update firmware"), this), "mbtnUpdate", {501, 128, 180, 25}))
    , m_pbarHttp(named(new TMyProgressBar(this), "pbarHttp", {16, 172, 665, 20}))
    , m_lblHttpStatus(named(new QLabel(this), "lblHttpStatus", {16, 198, 325, 20}))
    , m_lblHttpSpeed(named(new QLabel(this), "lblHttpSpeed", {345, 198, 336, 20}))
    , m_lblUpdImage(named(new QLabel(this), "lblUpdImage", {16, 228, 665, 20}))
    , m_lblUpdFlash(named(new QLabel(this), "lblUpdFlash", {16, 250, 665, 20}))
    , m_lblUpdResult(named(new QLabel(this), "lblUpdResult", {16, 280, 665, 90}))
{
    setObjectName(QStringLiteral("FirmwarePage"));
    // Servers, modems and files have their say on these labels: never as markup.
    for (QLabel *label : {m_lblWebServer, m_lblHttpStatus, m_lblHttpSpeed, m_lblUpdImage, m_lblUpdFlash, m_lblUpdResult})
        label->setTextFormat(Qt::PlainText);
    m_lblUpdResult->setWordWrap(true);
    m_lblUpdResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblWebServer->setText(serverText(m_services.web));
    m_lblWebServer->setToolTip(m_services.settingsFile);
    // Read-only: the path is set by offerImage and cleared by downloadFinished, so it stays in
    // step with m_updateAllowed.
    m_edtFirmFile->setReadOnly(true);
    m_lblHttpSpeed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pbarHttp->setBorder(0);
    m_pbarHttp->setGlowPaint(true);
    m_pbarHttp->setShowPercent(true);
    m_pbarHttp->setBackColors(palette().color(QPalette::Button), QColor(0xF7, 0xF7, 0xF7));
    m_pbarHttp->setBarColors(QColor(0xB0, 0xD8, 0xFF), QColor(0x6C, 0xB6, 0xFF));
    m_pbarHttp->setEdgeColors(QColor(), QColor());
    m_pbarHttp->setDialogs(&m_services.jobs.dialogs());

    connect(m_mbtnGetWebInfo, &TMyButton::clicked, this, &FirmwarePage::mbtnGetWebInfoClick);
    connect(m_acbxFirmFile, &QComboBox::currentIndexChanged, this, &FirmwarePage::acbxFirmFileChange);
    connect(m_mbtnDownload, &TMyButton::clicked, this, &FirmwarePage::mbtnDownloadClick);
    connect(m_myButton2, &TMyButton::clicked, this, &FirmwarePage::myButton2Click);
    connect(m_mbtnUpdate, &TMyButton::clicked, this, &FirmwarePage::mbtnUpdateClick);

    WebUpdate &web = m_services.web;
    connect(&web, &WebUpdate::listFetched, this, &FirmwarePage::listFetched);
    connect(&web, &WebUpdate::downloadFinished, this, &FirmwarePage::downloadFinished);
    // The web transfers and the update below write to the same labels and bar, so these show
    // whichever reported last.
    connect(&web, &WebUpdate::statusChanged, this, &FirmwarePage::setStatus);
    connect(&web, &WebUpdate::speedChanged, m_lblHttpSpeed, &QLabel::setText);
    connect(&web, &WebUpdate::progressRangeChanged, m_pbarHttp, &TMyProgressBar::setMaximum);
    connect(&web, &WebUpdate::progressChanged, m_pbarHttp, &TMyProgressBar::setPosition);

    FirmwareUpdate &update = m_services.update;
    const JobProgress &progress = update.progress();
    connect(&progress, &JobProgress::statusChanged, this, &FirmwarePage::setStatus);
    connect(&progress, &JobProgress::actionChanged, m_lblHttpSpeed, &QLabel::setText);
    connect(&progress, &JobProgress::maximumChanged, m_pbarHttp, &TMyProgressBar::setMaximum);
    connect(&progress, &JobProgress::positionChanged, m_pbarHttp, &TMyProgressBar::setPosition);
    connect(&update, &FirmwareUpdate::infoChanged, this, &FirmwarePage::showUpdateInfo);
    connect(&update, &FirmwareUpdate::resultChanged, this, &FirmwarePage::showUpdateResult);
    connect(&update, &FirmwareUpdate::finished, this, [this] {
        m_updating = false;
        refreshControls();
    });
    // Compares the running job, since only the update holds back the web controls; its finished
    // signal above frees them.
    connect(&m_services.jobs, &JobEntry::jobStarted, this, [this] {
        if (m_services.jobs.running() == &m_services.update) {
            m_updating = true;
            refreshControls();
        }
    });
    // One gate serves two requests, and m_gateFor, set just before each check, tells whose answer
    // this is. The file request judges the result itself; the list request only asks whether the
    // link is open by now.
    connect(&m_gate, &GateJob::finished, this, [this](const JobResult &result) {
        if (m_gateFor == GateFor::File)
            fileGateChecked(result);
        else if (m_services.jobs.link().isModemOpen())
            fetchList();
    });
    connect(&m_services.busyLock, &BusyLock::lockChanged, this, &FirmwarePage::refreshControls);

    showFirmListMessage(QString());
    refreshControls();
}

FirmwarePage::~FirmwarePage() = default;

QString FirmwarePage::firmFile() const
{
    return m_edtFirmFile->text();
}

void FirmwarePage::setStatus(const QString &status)
{
    m_lblHttpStatus->setText(status);
}

// Takes over the two labels that offerImage filled, with what the update itself reports.
void FirmwarePage::showUpdateInfo()
{
    m_lblUpdImage->setText(m_services.update.imageInfo());
    m_lblUpdFlash->setText(m_services.update.flashInfo());
}

// Colours the result by its kind: dark green when done, brown when stopped, red when failed. With
// no result the sheet is emptied, which takes an earlier colour away.
void FirmwarePage::showUpdateResult()
{
    const UpdateResult &result = m_services.update.updateResult();
    QString colour;
    switch (result.kind()) {
    case UpdateResult::Kind::Done: colour = QStringLiteral("#006400"); break;
    case UpdateResult::Kind::Stopped: colour = QStringLiteral("#8B4500"); break;
    case UpdateResult::Kind::Failed: colour = QStringLiteral("#B00000"); break;
    case UpdateResult::Kind::None: break;
    }
    m_lblUpdResult->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("QLabel { color: %1; }").arg(colour));
    m_lblUpdResult->setText(result.text());
}

// Puts one message in the box in place of entries and clears the selection, which leaves nothing
// to download.
void FirmwarePage::showFirmListMessage(const QString &message)
{
    strHttpSelFirmFileName.clear();
    // Cleared before the box changes: clear() and addItem() signal a new index, and
    // acbxFirmFileChange would otherwise take the message for a file name.
    m_listHasEntries = false;
    m_acbxFirmFile->clear();
    m_acbxFirmFile->addItem(message);
    m_acbxFirmFile->setCurrentIndex(0);
    refreshControls();
}

// Goes back to the state before a list was fetched. An image already offered for updating is left
// alone.
void FirmwarePage::resetFirmwareList()
{
    showFirmListMessage(QStringLiteral("Please click 'get firmware list' button to load firmware list from web server!"));
    m_lblHttpStatus->clear();
    m_lblHttpSpeed->clear();
    m_pbarHttp->setPosition(0);
}

// One button starts and stops: a click while a list is being fetched stops it, and one during a
// download does nothing.
void FirmwarePage::mbtnGetWebInfoClick()
{
    WebUpdate &web = m_services.web;
    if (web.isFetching()) {
        web.stop();
        return;
    }
    if (web.isDownloading())
        return;
    // Checked before the gate, so a missing setting causes no connection to the modem.
    if (!web.hasServer()) {
        setStatus(QStringLiteral("No firmware web server set..."));
        const QString what =
            web.serverSetting().trimmed().isEmpty()
                ? QStringLiteral("No firmware web server is set.")
                : QStringLiteral("The firmware web server \"%1\" is no http:// address.")
                      .arg(escapedForDisplay(web.serverSetting()));
        m_services.jobs.dialogs().infoBox(
            QStringLiteral("%1\n\r\n\rTo set it, close Z7config, add the line\n\r    %2=http://<host>:<port>\n\r"
                           "to the section [MDM] of\n\r    %3\n\rand start Z7config again.")
                .arg(what, QLatin1String(WebUpdate::settingKey), m_services.settingsFile));
        return;
    }
    if (m_services.jobs.link().isModemOpen()) {
        // The modem as the last identification left it: no identification here.
        fetchList();
        return;
    }
    // A closed link connects and identifies as "con modem" does, so the list
    // is the identified model's.
    m_gateFor = GateFor::List;
    m_gate.check(QStringLiteral("FIRMWARE LIST"));
}

void FirmwarePage::fetchList()
{
    // Kept for the answer: listFetched picks the lines by this letter and imageExtension falls
    // back on it, even if the record changes meanwhile.
    m_listLetter = m_services.jobs.record().achrKvtTyp;
    setStatus(QStringLiteral("Get web server firmware list..."));
    if (m_services.web.fetchList())
        m_mbtnGetWebInfo->setCaption(stopListCaption);
    refreshControls();
}

// Turns the raw catalogue lines into the box's entries. A stopped or failed fetch returns early
// and leaves the former entries and selection in place.
void FirmwarePage::listFetched(WebUpdate::ListEnd end, const QStringList &lines)
{
    // Restored before the ends are told apart, so that each of them leaves the button ready to
    // start again.
    m_mbtnGetWebInfo->setCaption(getListCaption);
    refreshControls();
    if (end == WebUpdate::ListEnd::Stopped) {
        setStatus(QStringLiteral("Firmware list stopped"));
        return;
    }
    if (end == WebUpdate::ListEnd::Failed) {
        setStatus(QStringLiteral("Web server firmware list not found..."));
        return;
    }
    setStatus(QStringLiteral("Read web server firmware list..."));
    // An entry names a folder below webupdate/ and a file on the server: plain names only.
    const ModemEntries chosen = modemEntries(lines, m_listLetter, WebUpdate::maxListEntries);
    const QStringList &entries = chosen.entries;
    EventLog &log = m_services.jobs.eventLog();
    if (chosen.refusedCount > 0) {
        log.addEventError(QStringLiteral("FIRMWARE LIST: entries left out: %1")
                              .arg(listedInBrief(chosen.refused, chosen.refusedCount, QStringLiteral("; "))));
    }
    if (chosen.overLimit > 0) {
        log.addEventError(QStringLiteral("FIRMWARE LIST: %1 more entries left out: the list shows at most %2")
                              .arg(chosen.overLimit)
                              .arg(WebUpdate::maxListEntries));
    }
    const QString letter = m_listLetter > ' ' ? QString(QLatin1Char(m_listLetter)) : QStringLiteral("none");
    log.addEventInfo(
        QStringLiteral("FIRMWARE LIST: %1 entries for this modem (type letter %2)").arg(entries.size()).arg(letter));
    // Also reached when the model had entries but all of them were refused.
    if (entries.isEmpty()) {
        showFirmListMessage(QStringLiteral("Firmware file not found!"));
        setStatus(QStringLiteral("No firmware found for this modem..."));
        return;
    }
    m_acbxFirmFile->clear();
    m_acbxFirmFile->addItems(entries);
    m_acbxFirmFile->setCurrentIndex(0);
    m_listHasEntries = true;
    // The index signal may have come before the flag was set, and setting index 0 again signals
    // nothing, so the first entry is taken over by this call.
    acbxFirmFileChange();
    setStatus(QStringLiteral("Please select firmware file and press DOWNLOAD."));
    m_pbarHttp->setPosition(m_pbarHttp->maximum());
    refreshControls();
}

void FirmwarePage::acbxFirmFileChange()
{
    if (m_listHasEntries)
        strHttpSelFirmFileName = m_acbxFirmFile->currentText();
}

// The firmware files of the listed model: the identified modem's kind,
// else the kind the list was made for.
QString FirmwarePage::imageExtension() const
{
    const QByteArray extension = m_services.jobs.record().astrFlashFileExt;
    if (!extension.isEmpty())
        return fromModem(extension);
    // A letter without a model gives an empty extension, which the callers pass on as it is.
    const ModelInfo *model = modelOfLetter(m_listLetter);
    return model ? QLatin1String(model->firmwareExtension) : QString();
}

// A click during a download stops it; the caption changes back in downloadFinished.
void FirmwarePage::mbtnDownloadClick()
{
    WebUpdate &web = m_services.web;
    if (web.isDownloading()) {
        web.stop();
        return;
    }
    // Nothing changes on the page unless the download has begun. While the box shows a message the
    // name is empty, so this returns.
    if (strHttpSelFirmFileName.isEmpty() || !web.download(strHttpSelFirmFileName, imageExtension()))
        return;
    m_mbtnDownload->setCaption(QStringLiteral("stop download"));
    refreshControls();
}

void FirmwarePage::downloadFinished(const WebDownloadOutcome &outcome)
{
    m_mbtnDownload->setCaption(QStringLiteral("download selected firmware"));
    // A download offers its own image or none: never one from before.
    m_updateAllowed = false;
    m_edtFirmFile->clear();
    // Runs before a dialog can open, so the update button is already disabled behind it.
    refreshControls();
    switch (outcome.end) {
    case WebDownloadOutcome::Failed:
        m_services.jobs.dialogs().errorBox(outcome.error);
        return;
    case WebDownloadOutcome::Stopped:
        setStatus(QStringLiteral("Download stopped"));
        m_lblHttpSpeed->clear();
        return;
    case WebDownloadOutcome::Searched:
        break;
    }
    if (!outcome.images.isEmpty()) {
        if (outcome.images.size() > 1)
            m_services.jobs.dialogs().infoBox(QStringLiteral("More than 1 firmware file found!"));
        // Of several images the first is offered. value(0) gives an empty digest when the list has
        // none, which offerImage words as unknown.
        offerImage(outcome.images.constFirst(), outcome.digests.value(0), outcome.source);
    }
    refreshControls();
}

// The image "update firmware" would flash, with its SHA-256 and where it
// came from, until an update shows its own.
void FirmwarePage::offerImage(const QString &file, const QString &digest, const QString &source)
{
    m_edtFirmFile->setText(file);
    // Reaches the button at the caller's next refreshControls.
    m_updateAllowed = true;
    m_lblUpdImage->setText(QStringLiteral("Image %1, from %2").arg(QFileInfo(file).fileName(), source));
    m_lblUpdFlash->setText(QStringLiteral("SHA-256 %1").arg(digest.isEmpty() ? QStringLiteral("unknown: the file cannot be read") : digest));
}

// Asks the gate first; fileGateChecked opens the dialog once the answer is in.
void FirmwarePage::myButton2Click()
{
    m_gateFor = GateFor::File;
    m_gate.check(QStringLiteral("FIRMWARE FILE"));
}

void FirmwarePage::fileGateChecked(const JobResult &result)
{
    // Any other end of the gate opens no dialog and leaves the offered image as it was.
    if (!result.isDone())
        return;
    // Read after the gate, which may have put a newly identified modem on record.
    const QString extension = imageExtension();
    // Starts in the web update folder and filters by the extension; an empty extension leaves "*",
    // which matches every file. The choice comes back through the callback.
    m_services.jobs.dialogs().askOpenFileName(
        {m_services.web.webUpdateFolder(), QStringLiteral("Firmware file|*") + extension, extension, QString()},
        [this](const QString &file) {
            // An empty name means that no file was chosen; the image offered before stays.
            if (file.isEmpty())
                return;
            // Taken when the file is chosen and logged with its path, so the log ties the choice
            // to the file's content.
            const QString digest = fileSha256(file);
            m_services.jobs.eventLog().addEventInfo(QStringLiteral("FIRMWARE FILE: %1, SHA-256 %2").arg(file, digest));
            offerImage(file, digest, QStringLiteral("this computer"));
            refreshControls();
        });
}

// Hands over the path in the field, through the startUpdate callback when one is set, else
// straight to the update.
void FirmwarePage::mbtnUpdateClick()
{
    if (m_services.startUpdate)
        m_services.startUpdate(m_edtFirmFile->text());
    else
        m_services.update.startUpdate(m_edtFirmFile->text());
}

// Which controls may start something now. The list and download buttons
// stay usable while theirs runs: they stop it.
void FirmwarePage::refreshControls()
{
    const WebUpdate &web = m_services.web;
    const bool downloading = web.isDownloading();
    // False while a list is fetched: the list button stays on to stop it, and the box and the
    // download button go off. During a download only the download button stays on.
    const bool webIdle = !downloading && !web.isFetching() && !m_updating;
    const bool modemBusy = m_services.busyLock.isLocked();
    m_mbtnGetWebInfo->setEnabled(webIdle || web.isFetching());   // while fetching it stops
    m_acbxFirmFile->setEnabled(m_listHasEntries && webIdle);
    m_mbtnDownload->setEnabled(downloading || (m_listHasEntries && webIdle));
    // Both this button and the next lead to the modem, so they wait for its lock; the update also
    // needs an offered image.
    m_myButton2->setEnabled(!downloading && !modemBusy);
    m_mbtnUpdate->setEnabled(m_updateAllowed && !downloading && !modemBusy);
}

} // namespace z7

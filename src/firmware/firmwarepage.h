#pragma once

#include "firmware/webupdate.h"
#include "modemcmd/gatejob.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace z7 {

class BusyLock;
class FirmwareUpdate;
class TMyButton;
class TMyProgressBar;

// The FIRMWARE page: the firmware list from the web server and its
// download, the choice of a local firmware file, and "update firmware".
// The status label, the speed label and the progress bar show the
// download, and the update while it runs. Below them the update shows its
// image and the modem's flash, and how it ended until the next one starts.
class FirmwarePage : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        WebUpdate &web;
        FirmwareUpdate &update;
        JobEntry &jobs;          // the link, the modem's record, the dialogs and the event log come with it
        BusyLock &busyLock;
        QString settingsFile;    // where the operator sets the web server
        // Starts "update firmware" with the image (the backup first); without
        // it the update starts at once.
        std::function<void(const QString &imageFile)> startUpdate = {};
    };

    explicit FirmwarePage(const Services &services, QWidget *parent = nullptr);
    ~FirmwarePage() override;

    // The list holds only this message and is disabled.
    void showFirmListMessage(const QString &message);
    // The page as the program starts: the hint in the list, empty labels,
    // the bar at 0.
    void resetFirmwareList();

    // Fetches the firmware list, or stops the running fetch.
    void mbtnGetWebInfoClick();
    void acbxFirmFileChange();
    // Starts the download of the selected entry, or stops the running one.
    void mbtnDownloadClick();
    void myButton2Click();
    void mbtnUpdateClick();

    const QString &selectedFirmFileName() const { return strHttpSelFirmFileName; }
    QString firmFile() const;

private:
    void fetchList();
    void fileGateChecked(const JobResult &result);
    void listFetched(WebUpdate::ListEnd end, const QStringList &lines);
    void downloadFinished(const WebDownloadOutcome &outcome);
    void offerImage(const QString &file, const QString &digest, const QString &source);
    void setStatus(const QString &status);
    void showUpdateInfo();
    void showUpdateResult();
    QString imageExtension() const;
    void refreshControls();

    Services m_services;
    GateJob m_gate;   // a modem known before the list or the file dialog
    TMyButton *m_mbtnGetWebInfo;
    QLabel *m_lblWebServer;
    QComboBox *m_acbxFirmFile;
    TMyButton *m_mbtnDownload;
    QLineEdit *m_edtFirmFile;
    TMyButton *m_myButton2;
    TMyButton *m_mbtnUpdate;
    TMyProgressBar *m_pbarHttp;
    QLabel *m_lblHttpStatus;
    QLabel *m_lblHttpSpeed;
    QLabel *m_lblUpdImage;
    QLabel *m_lblUpdFlash;
    QLabel *m_lblUpdResult;

    QString strHttpSelFirmFileName;
    char m_listLetter = 0;          // the type letter the list was filtered with
    bool m_listHasEntries = false;
    bool m_updateAllowed = true;    // mbtnUpdate, apart from the locks
    enum class GateFor { List, File };
    GateFor m_gateFor = GateFor::List;
    bool m_updating = false;        // the firmware update runs
};

} // namespace z7

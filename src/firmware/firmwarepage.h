#pragma once

#include "firmware/webupdate.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace z7 {

class BusyLock;
class Dialogs;
class EventLog;
class FirmwareUpdate;
class ModemIdentifier;
class ModemLink;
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
        ModemLink &link;
        ModemIdentifier &identifier;
        BusyLock &busyLock;
        Dialogs &dialogs;
        EventLog &eventLog;
        QString settingsFile;   // where the operator sets the web server
        // Runs before every update (the backup); the update follows when it says go.
        std::function<void(std::function<void(bool go)> then)> beforeUpdate = {};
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
    void listFetched(WebUpdate::ListEnd end, const QStringList &lines);
    void downloadFinished(const WebDownloadOutcome &outcome);
    void setStatus(const QString &status);
    void showUpdateInfo();
    void showUpdateResult();
    QString imageExtension() const;
    void refreshControls();

    Services m_services;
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
    bool m_updating = false;        // the firmware update runs
};

} // namespace z7

#pragma once

#include "controls/mypanel.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace z7 {

struct AppSettings;
class BusyLock;
class Dialogs;
class ModemLink;
class TMyButton;
class TNumberEdit;

// The link controls under the page buttons: link kind, serial port or host
// and port, "D", "con modem" and "modem tools...". They write the link
// settings into the link manager and follow its state.
class LinkPanel : public TMyPanel
{
    Q_OBJECT
public:
    LinkPanel(ModemLink &link, BusyLock &busyLock, Dialogs &dialogs, QWidget *parent = nullptr);

    void fillComPortList(const QStringList &entries);
    void applySettings(const AppSettings &settings);
    void collectSettings(AppSettings &settings) const;

    int selectedComPortNumber() const;
    QString selectedComPortName() const;

    // Chooses the network link to host and port, as found on the network;
    // false (and nothing changed) while the link is open.
    bool useLanModem(const QString &host, quint16 port);

    // Follows the link state: selectors locked while open, "con modem"
    // pressed exactly then, "modem tools..." visible exactly then.
    void updateComLanControls();

    // Asked before "con modem" closes an open link: false keeps it open.
    void setCloseCheck(std::function<bool()> mayClose) { m_mayClose = std::move(mayClose); }

signals:
    void netDetectRequested();
    void modemToolsRequested(const QPoint &globalBottomLeft);
    void linkDescriptionChanged(const QString &description);

private:
    void cbxComLanChange();
    void showControlsOfKind(int index);

    ModemLink &m_link;
    QComboBox *m_cbxComLan;
    QLabel *m_lblComPort;
    QComboBox *m_cbxCom;
    QLabel *m_lblLanHost;
    QLineEdit *m_edtLanHost;
    QLabel *m_lblLanPort;
    TNumberEdit *m_nedtLanPort;
    TMyButton *m_mbtnNetDetect;
    TMyButton *m_mbtnConModem;
    TMyButton *m_mbtnModemTools;
    std::function<bool()> m_mayClose;
};

} // namespace z7

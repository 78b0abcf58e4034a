/*
 * Lets the operator choose a serial or network link and shows whether it is open. Edits go to
 * ModemLink at once through the change signals, and linkStateChanged comes back to
 * updateComLanControls(), which sets the buttons and locks the fields. Saved settings enter by
 * applySettings() and leave by collectSettings(). The port list must be filled before
 * applySettings(), since a saved port can only be selected among entries already there.
 */
#include "link/linkpanel.h"

#include "controls/placed.h"
#include "core/busylock.h"
#include "core/settingsfile.h"
#include "controls/mybutton.h"
#include "controls/numberedit.h"
#include "link/modemlink.h"
#include "link/portlist.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace z7 {

// The serial and the network fields share the same stretch of the panel, so one set must be hidden
// whenever the other shows.
LinkPanel::LinkPanel(ModemLink &link, BusyLock &busyLock, Dialogs &dialogs, QWidget *parent)
    : TMyPanel(parent)
    , m_link(link)
    , m_cbxComLan(named(new QComboBox(this), "cbxComLan", {8, 9, 72, 22}))
    , m_lblComPort(named(new QLabel(QStringLiteral("PORT"), this), "lblComPort", {90, 9, 34, 22}))
    , m_cbxCom(named(new QComboBox(this), "cbxCom", {124, 9, 336, 22}))
    , m_lblLanHost(named(new QLabel(QStringLiteral("HOST / IPv4"), this), "lblLanHost", {90, 9, 70, 22}))
    , m_edtLanHost(named(new QLineEdit(this), "edtLanHost", {160, 9, 170, 22}))
    , m_lblLanPort(named(new QLabel(QStringLiteral("PORT"), this), "lblLanPort", {340, 9, 34, 22}))
    , m_nedtLanPort(named(new TNumberEdit(this), "nedtLanPort", {374, 9, 60, 22}))
    , m_mbtnNetDetect(named(new TMyButton(QStringLiteral("D"), this), "mbtnNetDetect", {440, 11, 19, 19}))
    , m_mbtnConModem(named(new TMyButton(QStringLiteral("con modem"), this), "mbtnConModem", {476, 8, 100, 25}))
    , m_mbtnModemTools(named(new TMyButton(QStringLiteral("modem tools..."), this), "mbtnModemTools", {584, 8, 105, 25}))
{
    setObjectName(QStringLiteral("mpnlCom"));
    setPaintBorder(Bottom);
    m_cbxComLan->addItems({QStringLiteral("USB/BT"), QStringLiteral("LAN")});
    m_cbxCom->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_nedtLanPort->setDialogs(&dialogs);
    m_nedtLanPort->setIntMin(ModemLink::lanPortMin);
    m_nedtLanPort->setIntMax(ModemLink::lanPortMax);
    // Also what applySettings() falls back on, through intDef(), when no port was saved.
    m_nedtLanPort->setIntDef(3000);
    m_nedtLanPort->setValue(3000);
    m_mbtnNetDetect->setToolTip(QStringLiteral("Modem Net Detect..."));
    m_mbtnConModem->setChecker(true);
    m_mbtnConModem->setColorDown(QColor(0x9B, 0xFF, 0x82));

    connect(m_cbxComLan, &QComboBox::currentIndexChanged, this, &LinkPanel::cbxComLanChange);
    connect(m_cbxCom, &QComboBox::currentTextChanged, this,
            [this](const QString &entry) { m_link.setSerialPort(comPortNameOfEntry(entry)); });
    connect(m_edtLanHost, &QLineEdit::textChanged, this, [this](const QString &host) { m_link.setLanHost(host); });
    // The link gets the field as it stands (an empty field as 0); a connect
    // refuses a port outside the range, also while the field is being edited.
    connect(m_nedtLanPort, &QLineEdit::textChanged, this, [this](const QString &port) { m_link.setLanPort(port.toInt()); });
    connect(m_mbtnNetDetect, &TMyButton::clicked, this, &LinkPanel::netDetectRequested);
    // The close check is asked only when the click would close an open link; with no check set,
    // closing goes ahead. Opening is never questioned.
    connect(m_mbtnConModem, &TMyButton::clicked, &m_link, [this] {
        if (!m_link.isModemOpen() || !m_mayClose || m_mayClose())
            m_link.conModemClick();
        else
            updateComLanControls();   // the button shows the link still open
    });
    connect(m_mbtnModemTools, &TMyButton::clicked, this, [this] {
        // The button's lower left corner in screen coordinates, so that the receiver can open
        // something right below it.
        emit modemToolsRequested(m_mbtnModemTools->mapToGlobal(QPoint(0, m_mbtnModemTools->height())));
    });
    connect(&m_link, &ModemLink::linkStateChanged, this, &LinkPanel::updateComLanControls);
    connect(&busyLock, &BusyLock::lockChanged, m_mbtnModemTools, [this](bool locked) {
        m_mbtnModemTools->setEnabled(!locked);
    });

    // Set after the connects above, so that the change reaches the link as well as the field.
    m_edtLanHost->setText(factoryLanHost);
    // The box took index 0 when its items were added, before its signal was connected, so the
    // matching fields are shown by hand. The link gets its kind later, from cbxComLanChange().
    showControlsOfKind(m_cbxComLan->currentIndex());
    updateComLanControls();
}

void LinkPanel::fillComPortList(const QStringList &entries)
{
    m_cbxCom->clear();
    m_cbxCom->addItems(entries);
    // Adding items to an empty box selects the first one. Clearing that lets applySettings() see
    // that nothing is chosen yet, and makes its choice a change that is signalled to the link.
    m_cbxCom->setCurrentIndex(-1);
}

// With nothing selected (index -1) the link keeps the kind it had, and both sets of fields are
// hidden.
void LinkPanel::cbxComLanChange()
{
    const int index = m_cbxComLan->currentIndex();
    if (index == 0)
        m_link.setComLan(clCom);
    else if (index == 1)
        m_link.setComLan(clLan);
    showControlsOfKind(index);
}

void LinkPanel::showControlsOfKind(int index)
{
    const bool serial = index == 0;
    const bool network = index == 1;
    m_lblComPort->setVisible(serial);
    m_cbxCom->setVisible(serial);
    for (QWidget *widget : {static_cast<QWidget *>(m_lblLanHost), static_cast<QWidget *>(m_edtLanHost),
                            static_cast<QWidget *>(m_lblLanPort), static_cast<QWidget *>(m_nedtLanPort),
                            static_cast<QWidget *>(m_mbtnNetDetect)})
        widget->setVisible(network);
}

void LinkPanel::updateComLanControls()
{
    const bool open = m_link.isModemOpen();
    // The kind must not change under an open link: isModemOpen() compares the transport with the
    // chosen kind and would report an open one as closed.
    for (QWidget *widget : {static_cast<QWidget *>(m_cbxCom), static_cast<QWidget *>(m_cbxComLan),
                            static_cast<QWidget *>(m_edtLanHost), static_cast<QWidget *>(m_nedtLanPort)})
        widget->setEnabled(!open);
    m_mbtnConModem->setDown(open);
    m_mbtnModemTools->setVisible(open);
    emit linkDescriptionChanged(m_link.comLanInfo());
}

// Fills in the fields and leaves connecting to the caller; the change signals carry the values to
// the link.
bool LinkPanel::useLanModem(const QString &host, quint16 port)
{
    if (m_link.isModemOpen())
        return false;
    m_cbxComLan->setCurrentIndex(1);
    m_edtLanHost->setText(host);
    m_nedtLanPort->setValue(port);
    return true;
}

void LinkPanel::applySettings(const AppSettings &settings)
{
    const int comLan = settings.comLan.value_or(0);
    // Silenced because setting the index already shown would signal nothing. The direct call of
    // cbxComLanChange() below hands the kind to the link in either case, and just once.
    m_cbxComLan->blockSignals(true);
    // No saved kind means serial; a saved value such as 2 selects nothing.
    m_cbxComLan->setCurrentIndex(comLan == 0 || comLan == 1 ? comLan : -1);
    m_cbxComLan->blockSignals(false);

    QStringList entries;
    for (int i = 0; i < m_cbxCom->count(); ++i)
        entries.append(m_cbxCom->itemText(i));
    // The saved device name is tried first, then the port number. If neither is in the list the
    // present choice stays, and the first entry is taken only when there is none.
    int index = indexOfComPortName(entries, settings.comDevice.value_or(QString()));
    if (index < 0)
        index = indexOfComPortNumber(entries, settings.comPort.value_or(-1));
    if (index >= 0)
        m_cbxCom->setCurrentIndex(index);
    if (m_cbxCom->currentIndex() < 0 && m_cbxCom->count() > 0)
        m_cbxCom->setCurrentIndex(0);

    m_edtLanHost->setText(settings.lanHost.value_or(factoryLanHost));
    m_nedtLanPort->setValue(settings.lanPort.value_or(m_nedtLanPort->intDef()));
    cbxComLanChange();
    updateComLanControls();
}

// The kind is -1 when nothing is selected, which applySettings() turns back into no selection. The
// network port is read from the text as it stands, so an empty field is saved as 0.
void LinkPanel::collectSettings(AppSettings &settings) const
{
    settings.comLan = m_cbxComLan->currentIndex();
    settings.comPort = selectedComPortNumber();
    settings.comDevice = selectedComPortName();
    settings.lanHost = m_edtLanHost->text();
    settings.lanPort = m_nedtLanPort->text().toInt();
}

// -1 stands for no selection, the same value applySettings() uses for a missing port number.
int LinkPanel::selectedComPortNumber() const
{
    return m_cbxCom->currentIndex() < 0 ? -1 : comPortNumberOfEntry(m_cbxCom->currentText());
}

QString LinkPanel::selectedComPortName() const
{
    return m_cbxCom->currentIndex() < 0 ? QString() : comPortNameOfEntry(m_cbxCom->currentText());
}

} // namespace z7

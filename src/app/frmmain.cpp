/*
 * Builds the main window and connects its pages, link panel, status line and menus to the objects
 * the core owns; the core must therefore outlive the window. A page button goes through
 * clickPageButton(), which marks the button and shows the page, for PARAMETERS only after the
 * modem's access has been checked. Closing goes through closeEvent(), which asks about unwritten
 * parameters and then leaves the decision to the closing sequence. Settings come from the copy
 * read at start and are written back when the program ends.
 */
#include "app/frmmain.h"

#include "app/appcore.h"
#include "app/closing.h"
#include "core/dialogs.h"
#include "core/settingsfile.h"
#include "app/eventlogview.h"
#include "core/fileutil.h"
#include "app/progresspanel.h"
#include "app/titlebar.h"
#include "controls/mybutton.h"
#include "controls/pagecontrolex.h"
#include "controls/mypanel.h"
#include "firmware/firmwarepage.h"
#include "link/linkpanel.h"
#include "modemcmd/modemtoolsmenu.h"
#include "netdetect/frmnetdetect.h"
#include "params/paraedit.h"
#include "params/parameterspage.h"
#include "terminal/terminalpage.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace z7 {

namespace {
constexpr int windowWidth = 697;
constexpr int windowHeight = 637;

// Pages are found by these names, both when they are filled and when they are shown, so a changed
// name must change there too. The order is not that of the buttons.
const char *const pageNames[] = {"tabTerm", "tabXhost", "tabUpdateFw", "tabLog", "tabPara"};

struct PageButtonInfo
{
    const char *name;
    const char *caption;
    int left;
};
// The order must match the PageButton enumeration, because a button's position in this table
// becomes its PageButton value. The buttons stand 96 pixels apart but are 97 wide, so neighbours
// overlap by one pixel.
const PageButtonInfo pageButtonInfo[] = {
    {"mbtnTerm", "TERMINAL", 0},  {"mbtnPara", "PARAMETERS", 96}, {"mbtnTools", "FIRMWARE", 192},
    {"mbtnLog", "LOG", 288},      {"mbtnInfo", "Info", 384},
};
} // namespace

TfrmMain::TfrmMain(AppCore &core, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_core(core)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Z7config"));
    setFixedSize(windowWidth, windowHeight);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    m_title = new TitleBar(this);
    m_title->setFixedHeight(34);
    connect(m_title, &TitleBar::minimizeClicked, this, &QWidget::showMinimized);
    connect(m_title, &TitleBar::closeClicked, this, &QWidget::close);
    connect(m_title, &TitleBar::iconDoubleClicked, this, &QWidget::close);
    connect(m_title, &TitleBar::iconClicked, this, [this] { emit aboutRequested(false); });

    m_closing = new ClosingSequence(core, [this] { saveSettings(); }, this);
    // Queued, because closeAgain() can be emitted while a close event or a job's own signal is
    // still being handled; the new close() then starts from the event loop and not inside that
    // call.
    connect(m_closing, &ClosingSequence::closeAgain, this, &QWidget::close, Qt::QueuedConnection);

    m_linkPanel = new LinkPanel(core.modem().link(), core.busyLock(), core.dialogs(), this);
    m_linkPanel->setFixedHeight(40);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(buildPageButtons());
    layout->addWidget(m_linkPanel);
    // The pages take the height the fixed rows leave. The build functions also create the event
    // list, the status panel and the firmware page, which the connections and calls below use, so
    // they have to run first.
    layout->addWidget(buildPages(), 1);
    layout->addWidget(buildStatusPanel());

    // Not part of the layout: it is a direct child that floats centred over the window.
    m_progress = new ProgressPanel(this);
    m_progress->centre();

    connect(&m_core.eventLog(), &EventLog::lineAdded, m_eventLogView, &EventLogView::appendLine);
    connect(&m_core.modem().link(), &ModemLink::statusChanged, this, &TfrmMain::updateStatusLine);
    connect(&m_core.modem().link(), &ModemLink::linkStateChanged, this, &TfrmMain::updateStatusLine);
    connect(m_linkPanel, &LinkPanel::linkDescriptionChanged, m_statusPanel, &QWidget::setToolTip);
    auto *toolsMenu = new ModemToolsMenu(m_core.modem().tools(), m_core.modem().identifier(), this);
    connect(m_linkPanel, &LinkPanel::modemToolsRequested, toolsMenu, [toolsMenu](const QPoint &at) { toolsMenu->popup(at); });
    connect(toolsMenu, &ModemToolsMenu::traceFolderRequested, this, &TfrmMain::openTraceFolder);
    // The link panel gets the same question that closing the program asks, so unwritten parameters
    // are not lost by closing the link alone.
    m_linkPanel->setCloseCheck(
        [this] { return m_core.modem().parameters().mayLeaveUnwritten(QStringLiteral("Close the link")); });
    connectProgressPanel();
    connectNetDetect();

    // The port list is filled before loadSettings() hands the saved choices to the same panel.
    m_linkPanel->fillComPortList(comPortEntries(m_core.portSource()));
    m_firmware->resetFirmwareList();
    clickPageButton(PageButton::Terminal);
    // Replaces the initial texts of the status labels with what the link reports.
    updateStatusLine();
    loadSettings();
}

TfrmMain::~TfrmMain() = default;

QWidget *TfrmMain::buildPageButtons()
{
    auto *panel = new TMyPanel(this);
    panel->setObjectName(QStringLiteral("mpnlMainButton"));
    panel->setFixedHeight(25);
    for (const PageButtonInfo &info : pageButtonInfo) {
        auto *button = new TMyButton(QLatin1String(info.caption), panel);
        button->setObjectName(QLatin1String(info.name));
        button->setGeometry(info.left, 0, 97, 26);
        button->setTabStop(false);
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        button->setFontDown(bold);
        button->setColor(QColor(0xBF, 0xDF, 0xFF));
        button->setColorDown(QColor(0xAA, 0xD5, 0xFF));
        button->setPaintDown(true);
        // Taken before the append, so the first button gets 0, the second 1 and so on. The lambda
        // keeps its own copy of the value.
        const auto which = static_cast<PageButton>(m_pageButtons.size());
        connect(button, &TMyButton::clicked, this, [this, which] { clickPageButton(which); });
        m_pageButtons.append(button);
    }
    return panel;
}

QWidget *TfrmMain::buildPages()
{
    auto *main = new TMyPanel(this);
    main->setObjectName(QStringLiteral("mpnlMain"));
    auto *layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new TPageControlEx(main);
    m_pages->setObjectName(QStringLiteral("pctrlexMain"));
    for (const char *name : pageNames)
        m_pages->addPage(QLatin1String(name));
    layout->addWidget(m_pages);

    m_terminal = new TerminalPage(m_core.modem().link());
    auto *termLayout = new QVBoxLayout(m_pages->page(QStringLiteral("tabTerm")));
    termLayout->setContentsMargins(0, 0, 0, 0);
    termLayout->addWidget(m_terminal);

    auto *parameters = new ParametersPage(m_core.modem().parameters(), m_core.busyLock());
    auto *paraLayout = new QVBoxLayout(m_pages->page(QStringLiteral("tabPara")));
    paraLayout->setContentsMargins(0, 0, 0, 0);
    paraLayout->addWidget(parameters);
    m_paraEdit = new TfrmParaEdit(m_core.modem().table(), m_core.descriptions().index, m_core.busyLock(), this);
    // The editor shares the table view's selection model, so both work on the same current row and
    // selection. The row check below lets it ask the page which rows are shown.
    m_paraEdit->setSelectionModel(parameters->tableView().selectionModel());
    m_paraEdit->setDialogs(&m_core.dialogs());
    m_paraEdit->setRowShown([parameters](int row) { return parameters->isRowShown(row); });
    connect(parameters, &ParametersPage::editRequested, m_paraEdit, &TfrmParaEdit::openOnRow);
    connect(this, &TfrmMain::parametersPageOpened, this, [this] {
        // The signal is emitted only after access was allowed. The lock is checked again here, so
        // that no reading starts while another job talks to the modem.
        if (!m_core.busyLock().isLocked())
            m_core.modem().parameters().readParameters();
    });

    Modem &modem = m_core.modem();
    m_firmware = new FirmwarePage({m_core.webUpdate(), modem.firmware(), modem.jobs(), m_core.busyLock(), m_core.settingsFile(),
                                   [&modem](const QString &image) { modem.updateFirmware(image); }});
    auto *firmwareLayout = new QVBoxLayout(m_pages->page(QStringLiteral("tabUpdateFw")));
    firmwareLayout->setContentsMargins(0, 0, 0, 0);
    firmwareLayout->addWidget(m_firmware);

    m_eventLogView = new EventLogView;
    m_eventLogView->setObjectName(QStringLiteral("lbxEvents"));
    auto *logLayout = new QVBoxLayout(m_pages->page(QStringLiteral("tabLog")));
    logLayout->setContentsMargins(5, 0, 5, 5);
    logLayout->addWidget(m_eventLogView);
    return main;
}

QWidget *TfrmMain::buildStatusPanel()
{
    m_statusPanel = new TMyPanel(this);
    m_statusPanel->setObjectName(QStringLiteral("mpnlBottom"));
    m_statusPanel->setFixedHeight(20);
    m_statusPanel->setPaintBorder(TMyPanel::Top);
    m_status = new QLabel(QStringLiteral("Please select communication and press >con modem< !"));
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_statusData = new QLabel(QStringLiteral("TX:0   RX:0"));
    m_statusData->setObjectName(QStringLiteral("lblStatusData"));
    m_statusData->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *layout = new QHBoxLayout(m_statusPanel);
    layout->setContentsMargins(6, 1, 6, 0);
    layout->addWidget(m_status, 1);
    layout->addWidget(m_statusData);
    return m_statusPanel;
}

// The PARAMETERS page opens for a modem that has parameters, and reads them
// at once. While a job talks to the modem it only shows the page.
void TfrmMain::openParametersPage()
{
    if (m_core.modem().link().conversation().isBusy()) {
        showPage(QStringLiteral("tabPara"));
        return;
    }
    // The answer comes through the callback, so the page is chosen there and not after this call.
    // The button is already drawn as pressed by then.
    m_core.modem().parametersAccess([this](ParametersAccess access) {
        switch (access) {
        case ParametersAccess::Busy:
            showPage(QStringLiteral("tabPara"));
            break;
        case ParametersAccess::NotDetected:
            // Without a modem the page still works on set files.
            if (!m_core.modem().link().isModemOpen()) {
                m_core.eventLog().addEventInfo(
                    QStringLiteral("PARAMETERS: no modem connected; set files can be loaded, edited and saved"));
                showPage(QStringLiteral("tabPara"));
            }
            break;
        case ParametersAccess::Unsupported:
            m_core.dialogs().show(Dialogs::Box::Error, QStringLiteral("This feature only supported by our Z7korvel modems!"));
            // Goes through the button and not just showPage(), so that the pressed mark moves back
            // to TERMINAL along with the page.
            clickPageButton(PageButton::Terminal);
            break;
        case ParametersAccess::Allowed:
            showPage(QStringLiteral("tabPara"));
            emit parametersPageOpened();
            break;
        }
    });
}

void TfrmMain::clickPageButton(PageButton button)
{
    // Info opens a window and not a page, so it returns before the pressed button or the page
    // changes.
    if (button == PageButton::Info) {
        emit aboutRequested(true);
        return;
    }
    setPressedPage(button);
    switch (button) {
    case PageButton::Terminal:
        showPage(QStringLiteral("tabTerm"));
        m_terminal->setFocus();
        break;
    case PageButton::Parameters:
        openParametersPage();
        break;
    case PageButton::Firmware:
        showPage(QStringLiteral("tabUpdateFw"));
        break;
    case PageButton::Log:
        showPage(QStringLiteral("tabLog"));
        break;
    // Handled above; listed here so that the switch names this value as well.
    case PageButton::Info:
        break;
    }
    updateStatusLine();
}

void TfrmMain::connectProgressPanel()
{
    // One panel serves two sources of progress, the modem's batches and the log download.
    m_progress->follow(m_core.modem().batchProgress());
    m_progress->follow(m_core.modem().logDownload().progress());
}

void TfrmMain::connectNetDetect()
{
    m_netDetect = new TfrmNetDetect(m_core.netDetector(), this);
    connect(m_linkPanel, &LinkPanel::netDetectRequested, m_netDetect, &TfrmNetDetect::showWindow);
    connect(m_netDetect, &TfrmNetDetect::modemChosen, this, [this](const QString &host, quint16 port) {
        // The link panel can refuse the chosen modem; the operator is then told to close the
        // connection first.
        if (!m_linkPanel->useLanModem(host, port))
            m_core.dialogs().errorBox(QStringLiteral("Please close the modem connection first!"));
    });
}

void TfrmMain::updateStatusLine()
{
    m_status->setText(m_core.modem().link().statusText());
    m_statusData->setText(m_core.modem().link().statusDataText());
}

void TfrmMain::loadSettings()
{
    const AppSettings &settings = m_core.startSettings();
    // Stays at 0, 0 when no screen is known. On a screen of 1920 by 1080 the integer halves give
    // 960 - 348 = 612 and 540 - 318 = 222.
    QPoint centred;
    if (const QScreen *screen = this->screen())
        centred = QPoint(screen->geometry().width() / 2 - width() / 2, screen->geometry().height() / 2 - height() / 2);
    // Left and top fall back separately, so a file that holds only one of them still has it used.
    move(settings.mainLeft.value_or(centred.x()), settings.mainTop.value_or(centred.y()));
    m_linkPanel->applySettings(settings);
}

void TfrmMain::saveSettings()
{
    // Starts from an empty set, so a setting that is not filled in here would be missing from what
    // is written. A new field in AppSettings needs a line here or in the link panel's
    // collectSettings().
    AppSettings settings;
    settings.mainLeft = x();
    settings.mainTop = y();
    m_linkPanel->collectSettings(settings);
    // The mask and the seed are taken from the objects that use them, so a default in use is
    // written out even if settings.ini had none.
    settings.idMask = m_core.modem().identifier().idMask();
    settings.setSeed = m_core.modem().setFiles().seed();
    // These four are not edited in this window and are carried over as they were read at start. A
    // change made to them in settings.ini while the program runs is therefore overwritten.
    settings.netDetectTo = m_core.startSettings().netDetectTo;
    settings.firmwareServer = m_core.startSettings().firmwareServer;
    settings.trace = m_core.startSettings().trace;
    settings.backup = m_core.startSettings().backup;
    try {
        // The namespace is needed, because the member function of the same name hides the free
        // one.
        z7::saveSettings(m_core.settingsFile(), settings);
    } catch (const FileError &error) {
        // A failed save is only logged, so it does not keep the program from closing.
        m_core.eventLog().addEventError(QStringLiteral("Settings not saved: ") + error.message());
    }
}

void TfrmMain::setPressedPage(PageButton button)
{
    for (qsizetype i = 0; i < m_pageButtons.size(); ++i) {
        // Info is left out and never stays down; among the others exactly the given one is
        // pressed.
        if (static_cast<PageButton>(i) != PageButton::Info)
            m_pageButtons[i]->setDown(static_cast<PageButton>(i) == button);
    }
}

bool TfrmMain::isPageButtonDown(PageButton button) const
{
    return m_pageButtons[static_cast<qsizetype>(button)]->isDown();
}

void TfrmMain::showPage(const QString &name)
{
    m_pages->showPage(name);
}

QString TfrmMain::currentPageName() const
{
    return m_pages->currentWidget()->objectName();
}

QString TfrmMain::statusText() const
{
    return m_status->text();
}

QString TfrmMain::statusDataText() const
{
    return m_statusData->text();
}

void TfrmMain::openTraceFolder()
{
    const QString folder = m_core.modem().logFolder();
    makePrivateFolder(folder);
    // When the desktop cannot open the folder, the operator at least gets its path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        m_core.dialogs().show(Dialogs::Box::Info, QStringLiteral("The conversation traces are in ") + QDir::toNativeSeparators(folder));
}

bool TfrmMain::leaveUnwrittenChanges()
{
    // False means that the operator wants to stay, and closeEvent() then drops the close.
    return m_core.modem().parameters().mayLeaveUnwritten(QStringLiteral("Close Z7config"));
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Asked when the operator closes; a signal or a logout waits for no answer.
    if (!m_closing->isClosing() && !leaveUnwrittenChanges()) {
        event->ignore();
        return;
    }
    // Ignoring the event keeps the window open and working while the job ends; closeAgain() brings
    // the next attempt.
    if (m_closing->readyToClose())
        event->accept();
    else
        event->ignore();
}

} // namespace z7

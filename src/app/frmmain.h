#pragma once

#include <QWidget>

class QLabel;

namespace z7 {

class AppCore;
class EventLogView;
class FirmwarePage;
class LinkPanel;
class TMyButton;
class TPageControlEx;
class TMyPanel;
class ProgressPanel;
class TerminalPage;
class TfrmNetDetect;
class TfrmParaEdit;
class TitleBar;
class ClosingSequence;

// The borderless main window. It lays out the title bar, the page buttons,
// the link panel, the pages and the status line, and wires them to the
// subsystems held by AppCore; it keeps no modem state of its own.
class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    enum class PageButton { Terminal, Parameters, Firmware, Log, Info };

    explicit TfrmMain(AppCore &core, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Acts as a click on one of the five page buttons.
    void clickPageButton(PageButton button);
    bool isPageButtonDown(PageButton button) const;
    QString currentPageName() const;

    ProgressPanel &progressPanel() { return *m_progress; }
    EventLogView &eventLogView() { return *m_eventLogView; }
    QString statusText() const;
    QString statusDataText() const;
    LinkPanel &linkPanel() { return *m_linkPanel; }
    TerminalPage &terminalPage() { return *m_terminal; }
    FirmwarePage &firmwarePage() { return *m_firmware; }
    TfrmNetDetect &netDetectWindow() { return *m_netDetect; }
    TfrmParaEdit &paraEdit() { return *m_paraEdit; }
    ClosingSequence &closing() { return *m_closing; }

signals:
    // "Info" and the icon ask for the about window (modal from "Info").
    void aboutRequested(bool modal);
    // The parameters page was opened for a KR-330 or KR-320.
    void parametersPageOpened();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildPageButtons();
    QWidget *buildPages();
    QWidget *buildStatusPanel();
    void showPage(const QString &name);
    void openParametersPage();
    void setPressedPage(PageButton button);
    void updateStatusLine();
    void connectProgressPanel();
    void connectNetDetect();
    void loadSettings();
    void saveSettings();
    void openTraceFolder();
    // Asked on the way out: true when there are no unwritten parameter
    // changes or the operator leaves them.
    bool leaveUnwrittenChanges();

    AppCore &m_core;
    ClosingSequence *m_closing = nullptr;
    TitleBar *m_title = nullptr;
    QList<TMyButton *> m_pageButtons;
    LinkPanel *m_linkPanel = nullptr;
    TerminalPage *m_terminal = nullptr;
    FirmwarePage *m_firmware = nullptr;
    TfrmParaEdit *m_paraEdit = nullptr;
    TPageControlEx *m_pages = nullptr;
    EventLogView *m_eventLogView = nullptr;
    TMyPanel *m_statusPanel = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_statusData = nullptr;
    ProgressPanel *m_progress = nullptr;
    TfrmNetDetect *m_netDetect = nullptr;
};

} // namespace z7

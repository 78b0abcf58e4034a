#pragma once

#include "netdetect/netdetector.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace z7 {

// The network discovery tool window: a button that sends the request and a
// read-only text that shows the detector's lines. Created at start and
// shown on demand; a double click on an answer (or "use modem") offers that
// modem to the link panel.
class TfrmNetDetect : public QWidget
{
    Q_OBJECT
public:
    TfrmNetDetect(NetDetector &detector, QWidget *owner = nullptr);

    // Shows the window centred on its owner, or raises it when it is shown.
    void showWindow();

    // The shortest time between two rebuilds of the text while datagrams
    // keep coming.
    static constexpr int refreshIntervalMs = 100;

    QString text() const;
    // The modem of the line the text cursor is on.
    std::optional<FoundModem> currentModem() const;

signals:
    void modemChosen(const QString &host, quint16 tcpPort);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void updateUseButton();
    void chooseCurrentModem();

    NetDetector &m_detector;
    QPushButton *m_button2;
    QPushButton *m_btnUseModem;
    QPlainTextEdit *m_memo1;
    QTimer m_refreshTimer;
    QElapsedTimer m_sinceRefresh;
};

} // namespace z7

#pragma once

#include <QMenu>

namespace z7 {

class ModemIdentifier;
class ModemTools;

// The pop-up menu of "modem tools...". "Open trace folder" asks for the
// folder of the conversation traces to be shown (traceFolderRequested).
class ModemToolsMenu : public QMenu
{
    Q_OBJECT
public:
    ModemToolsMenu(ModemTools &tools, ModemIdentifier &identifier, QWidget *parent = nullptr);

    QAction *getModemVersionAction() const { return m_version; }
    QAction *initialAesKeyAction() const { return m_aesKey; }
    QAction *downloadLogAction() const { return m_log; }
    QAction *openTraceFolderAction() const { return m_traceFolder; }

signals:
    void traceFolderRequested();

private:
    QAction *m_version;
    QAction *m_aesKey;
    QAction *m_log;
    QAction *m_traceFolder;
};

} // namespace z7

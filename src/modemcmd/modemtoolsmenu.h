#pragma once

#include <QMenu>

namespace z7 {

class ModemIdentifier;
class ModemTools;

// The pop-up menu of "modem tools...".
class ModemToolsMenu : public QMenu
{
    Q_OBJECT
public:
    ModemToolsMenu(ModemTools &tools, ModemIdentifier &identifier, QWidget *parent = nullptr);

    QAction *getModemVersionAction() const { return m_version; }
    QAction *initialAesKeyAction() const { return m_aesKey; }
    QAction *downloadLogAction() const { return m_log; }

private:
    QAction *m_version;
    QAction *m_aesKey;
    QAction *m_log;
};

} // namespace z7

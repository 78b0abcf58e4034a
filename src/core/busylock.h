#pragma once

#include <QObject>

namespace z7 {

// The busy lock: while a batch runs, the parameter buttons and
// "modem tools..." are disabled. Whoever owns those buttons listens here.
class BusyLock : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked)
    {
        m_locked = locked;
        emit lockChanged(locked);
    }

signals:
    void lockChanged(bool locked);

private:
    bool m_locked = false;
};

} // namespace z7

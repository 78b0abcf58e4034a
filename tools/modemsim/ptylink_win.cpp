// Windows has no pseudo-terminals: the simulated modem offers its network
// side only, and its serial side never opens.
#include "modemsim/ptylink.h"

#include <QSocketNotifier>

namespace z7::sim {

PtyLink::PtyLink(QObject *parent)
    : QObject(parent)
    , m_out([](const QByteArray &) {})
{
}

PtyLink::~PtyLink() = default;

void PtyLink::setBaud(int baud)
{
    m_out.setBaud(baud);
    m_in.setBaud(baud);
}

void PtyLink::unplug() {}

void PtyLink::send(const QByteArray &) {}

} // namespace z7::sim

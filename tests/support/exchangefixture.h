#pragma once

#include "core/busylock.h"
#include "core/progress.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "support/simlink.h"
#include "support/simonclock.h"

namespace z7::test {

// The parameter exchange with everything it works with, on a simulated
// modem reached through `Sim` (SimLink: over TCP or its pseudo-terminal;
// ClockSimLink: straight, on the hand-driven clock).
template <class Sim>
struct ExchangeParts
{
    explicit ExchangeParts(LinkKind kind = LinkKind::Lan)
        : sim(kind)
    {
    }

    Sim sim;
    ParameterDescriptions descriptions;
    const DescriptionIndex &index = descriptions.index;
    BusyLock busy;
    ModemIdentifier identifier{sim.link, sim.log, sim.dialogs, defaultIdentificationMask};
    JobProgress progress;
    CommandListEngine engine{sim.log, sim.dialogs, progress};
    ParameterTable table;
    ParameterExchange exchange{table, descriptions, {sim.link, identifier, engine, sim.dialogs, sim.log}};
    QMetaObject::Connection lockFollowsConversation =
        QObject::connect(&sim.link.conversation(), &ModemConversation::busyChanged, &busy, &BusyLock::setLocked);
};

struct ExchangeFixture : ExchangeParts<SimLink>
{
    using ExchangeParts::ExchangeParts;
};

struct ClockExchangeFixture : ExchangeParts<ClockSimLink>
{
    using ExchangeParts::ExchangeParts;
};

} // namespace z7::test

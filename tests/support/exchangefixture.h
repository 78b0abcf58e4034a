#pragma once

#include "core/busylock.h"
#include "modem/modem.h"

#include <QTemporaryDir>
#include "support/simmodemonsocket.h"
#include "support/simmodemonclock.h"

namespace z7::test {

// The parameter exchange and what it works with, the modem object's own, on
// a simulated modem reached through `Sim` (SimModemOnSocket: over TCP or its
// pseudo-terminal; SimModemOnClock: straight, on the hand-driven clock).
template <class Sim>
struct ExchangeParts
{
    using Ms = typename Sim::Ms;

    explicit ExchangeParts(LinkKind kind = LinkKind::Lan)
        : sim(kind, withBackups(testModemSetup(appDir.path() + QStringLiteral("/"))))
    {
    }

    static Modem::Setup withBackups(Modem::Setup setup)
    {
        setup.backup = true;
        return setup;
    }

    QTemporaryDir appDir;   // the program folder: settings/ and its backups
    Sim sim;
    const ParameterDescriptions &descriptions = testDescriptions();
    const DescriptionIndex &index = descriptions.index;
    BusyLock busy;
    ModemIdentifier &identifier = sim.modem.identifier();
    JobProgress &progress = sim.modem.batchProgress();
    CommandListEngine &engine = sim.modem.engine();
    ParameterTable &table = sim.modem.table();
    ParameterExchange &exchange = sim.modem.exchange();
    QMetaObject::Connection lockFollowsConversation =
        QObject::connect(&sim.link.conversation(), &ModemConversation::busyChanged, &busy, &BusyLock::setLocked);
};

struct ExchangeOnSocketFixture : ExchangeParts<SimModemOnSocket>
{
    using ExchangeParts::ExchangeParts;
};

struct ExchangeOnClockFixture : ExchangeParts<SimModemOnClock>
{
    using ExchangeParts::ExchangeParts;
};

} // namespace z7::test

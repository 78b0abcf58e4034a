#pragma once

#include "modem/modem.h"
#include "modemcmd/identmask.h"
#include "params/description.h"
#include "params/setfile.h"

namespace z7::test {

// The built-in parameter descriptions, read once for all tests.
inline const ParameterDescriptions &testDescriptions()
{
    static const ParameterDescriptions descriptions;
    return descriptions;
}

// A modem object as the tests put it together: the default identification
// mask and set-file seed, and neither traces nor backups unless a test asks
// for them (in a program folder of its own).
inline Modem::Setup testModemSetup(const QString &appDir = QString())
{
    Modem::Setup setup;
    setup.appDir = appDir;
    setup.idMask = defaultIdentificationMask;
    setup.setSeed = defaultSetFileSeed;
    setup.trace = false;
    setup.backup = false;
    return setup;
}

} // namespace z7::test

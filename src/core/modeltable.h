#pragma once

#include <QtGlobal>

#include <span>

namespace z7 {

// One modem model: everything the program and the simulated modem know
// about it. No other place spells a model letter or type number.
struct ModelInfo
{
    char letter;                  // the code letter the modem reports in its version record 0
    quint8 type;                  // bytKvtTyp; 0 = not identified
    const char *name;             // astrKvtTyp
    const char *firmwareExtension;
    const char *setFileSuffix;    // parameter set files; nullptr: the generic "Setting File|*.set"
    quint8 parameterMaskBit;      // bit of a description line's "cfm:" mask; 0: no parameters
    bool hasParametersPage;       // the PARAMETERS page opens for it
    quint8 discoveryType;         // type byte of its network discovery answer; 0: no network interface
    const char *discoveryName;    // how the discovery window names it; nullptr without a network interface
};

// Every known model, in type order.
std::span<const ModelInfo> allModels();

const ModelInfo *modelOfLetter(char letter);   // nullptr when no model has it
const ModelInfo *modelOfType(quint8 type);     // nullptr for 0 and unknown types
const ModelInfo *modelOfDiscoveryType(quint8 discoveryType);
const ModelInfo *modelOfName(const char *name);

// The letter of an unidentified modem ("X", type 0).
constexpr char unidentifiedLetter = 'X';

// The models the simulated modem and the demo start as.
const ModelInfo &kr330Model();
const ModelInfo &kvtM6Model();

} // namespace z7

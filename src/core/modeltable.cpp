/*
 * Keeps the modem models in one constant table and finds rows by letter, type, discovery type or
 * name. The lookups hand a predicate to findModel, which returns the first matching row or null;
 * the pointers stay valid for the whole run and are not to be freed.
 */
#include "core/modeltable.h"

#include <array>
#include <cstring>

namespace z7 {

namespace {
// Row order matters: kr330Model and kvtM6Model pick rows by index. A firmware extension does not
// identify a model, since .km4 and .kr3 each stand in several rows.
constexpr std::array<ModelInfo, 12> models{{
    {'A', 1, "KVT-M1", ".km1", nullptr, 0, false, 0, nullptr},
    {'B', 2, "KVT-M2", ".km2", nullptr, 0, false, 0, nullptr},
    {'C', 3, "KVT-M3", ".km3", nullptr, 0, false, 0, nullptr},
    {'D', 4, "KVT-M4", ".km4", nullptr, 0, false, 0, nullptr},
    {'E', 5, "KVT-M5", ".km5", nullptr, 0, false, 0, nullptr},
    {'F', 6, "KVT-M6", ".km6", nullptr, 0, false, 1, "KVT-M6"},
    {'G', 7, "KVT-M7", ".km7", nullptr, 0, false, 0, nullptr},
    {'H', 8, "KR-330", ".kr3", ".setk330", 0x40, true, 2, "Z7korvel KR-330"},
    {'I', 9, "KR-320", ".kr3", ".setk320", 0x20, true, 0, nullptr},
    {'K', 10, "KR-310", ".kr3", ".setk310", 0x80, false, 0, nullptr},
    {'L', 11, "KVT-N1", ".kn1", nullptr, 0, false, 0, nullptr},
    {'T', 12, "KVT-M8", ".km4", nullptr, 0, false, 0, nullptr},
}};

template <typename Pred>
const ModelInfo *findModel(Pred pred)
{
    for (const ModelInfo &model : models) {
        if (pred(model))
            return &model;
    }
    return nullptr;
}
} // namespace

std::span<const ModelInfo> allModels()
{
    return models;
}

const ModelInfo *modelOfLetter(char letter)
{
    return findModel([letter](const ModelInfo &m) { return m.letter == letter; });
}

const ModelInfo *modelOfType(quint8 type)
{
    return findModel([type](const ModelInfo &m) { return m.type == type; });
}

const ModelInfo *modelOfDiscoveryType(quint8 discoveryType)
{
    // Zero marks a row without a network interface; searching for it would wrongly return the
    // first such row, KVT-M1.
    if (discoveryType == 0)
        return nullptr;
    return findModel([discoveryType](const ModelInfo &m) { return m.discoveryType == discoveryType; });
}

const ModelInfo *modelOfName(const char *name)
{
    // The match is exact and case-sensitive, and name must not be null.
    return findModel([name](const ModelInfo &m) { return std::strcmp(m.name, name) == 0; });
}

const ModelInfo &kr330Model()
{
    // Index 7 is the row of type 8, so a row inserted above it would shift this.
    return models[7];
}

const ModelInfo &kvtM6Model()
{
    return models[5];
}

} // namespace z7

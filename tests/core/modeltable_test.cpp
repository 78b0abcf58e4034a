/*
 * Walks the whole model table to check that its keys are unique and that each lookup leads back to
 * the same entry, then that parameters and set files go with the KR names. A new model is covered
 * as soon as allModels returns it.
 */
#include "core/modeltable.h"

#include <QSet>

#include <gtest/gtest.h>

namespace z7 {
namespace {

TEST(ModelTable, LettersTypesAndDiscoveryTypesAreUniqueAndFoundBack)
{
    QSet<char> letters;
    QSet<int> types;
    QSet<int> discoveryTypes;
    for (const ModelInfo &model : allModels()) {
        EXPECT_FALSE(letters.contains(model.letter)) << model.name;
        EXPECT_FALSE(types.contains(model.type)) << model.name;
        letters.insert(model.letter);
        types.insert(model.type);
        EXPECT_NE(model.type, 0) << model.name;
        // Compares addresses, so a lookup has to return the table's own entry and not an equal
        // copy.
        EXPECT_EQ(modelOfLetter(model.letter), &model);
        EXPECT_EQ(modelOfType(model.type), &model);
        EXPECT_EQ(modelOfName(model.name), &model);
        // 0 stands for no discovery type. Several models may have it, so it is left out of the
        // uniqueness check.
        if (model.discoveryType != 0) {
            EXPECT_FALSE(discoveryTypes.contains(model.discoveryType)) << model.name;
            discoveryTypes.insert(model.discoveryType);
            EXPECT_EQ(modelOfDiscoveryType(model.discoveryType), &model);
        }
    }
    EXPECT_EQ(modelOfLetter(unidentifiedLetter), nullptr);
    EXPECT_EQ(modelOfLetter('J'), nullptr);
    EXPECT_EQ(modelOfType(0), nullptr);
    EXPECT_EQ(modelOfType(13), nullptr);
    EXPECT_EQ(modelOfDiscoveryType(0), nullptr);
}

TEST(ModelTable, OnlyTheKrModelsHaveParametersAndSetFiles)
{
    for (const ModelInfo &model : allModels()) {
        const bool kr = QByteArray(model.name).startsWith("KR-");
        // Equality tests both directions: a KR model without the bit fails, and so does another
        // model that has it.
        EXPECT_EQ(model.parameterMaskBit != 0, kr) << model.name;
        EXPECT_EQ(model.setFileSuffix != nullptr, kr) << model.name;
    }
    EXPECT_TRUE(kr330Model().hasParametersPage);
    EXPECT_STREQ(kr330Model().name, "KR-330");
    EXPECT_STREQ(kvtM6Model().name, "KVT-M6");
}

} // namespace
} // namespace z7

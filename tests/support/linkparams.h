#pragma once

#include "support/simmodemonsocket.h"

#include <gtest/gtest.h>

namespace z7::test {

inline void PrintTo(LinkKind kind, std::ostream *out)
{
    *out << linkName(kind);
}

// Test names for tests run over both links.
inline std::string linkTestName(const ::testing::TestParamInfo<LinkKind> &param)
{
    return linkName(param.param);
}

} // namespace z7::test

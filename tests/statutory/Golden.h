#pragma once
// Golden files: the expected bytes of a file or of what the command line prints, compared
// whole. Set TAVERNIX_UPDATE_GOLDEN=1 to rewrite them after a deliberate change (then read
// the diff before committing).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/TestSupport.h"

namespace tavernix::test {

inline void ExpectGolden(const std::string& name, const std::string& bytes) {
    const auto file = FixturesDir() / "statutory" / name;
    if (std::getenv("TAVERNIX_UPDATE_GOLDEN")) WriteFile(file, bytes);
    const std::string expected = ReadFile(file);
    ASSERT_FALSE(expected.empty()) << "missing golden file " << file;
    EXPECT_EQ(bytes, expected) << "differs from " << file;
}

} // namespace tavernix::test

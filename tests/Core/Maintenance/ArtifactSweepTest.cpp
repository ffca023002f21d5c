#include "Core/Maintenance/ArtifactSweep.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(ArtifactSweepTest, Summary) {
    struct Case {
        ArtifactSweep sweep;
        const char* expected;
    } cases[] = {
        {{}, "nothing to sweep"},
        {{{"/w/gone"}, 12, {}, 0, {"2026-03-01"}, {"2026-03-01", "2026-03-02"}},
         "12 row(s) of 1 folder(s) that are gone \u00b7 rebuilt 2 day(s) of places"},
        {{{}, 0, {"/w/.git/worktrees/a", "/w/runs"}, 7, {}, {}}, "7 row(s) of 2 transient directory(s)"},
        {{{"/a", "/b"}, 3, {"/t"}, 0, {}, {"2026-03-01"}},
         "3 row(s) of 2 folder(s) that are gone \u00b7 0 row(s) of 1 transient directory(s) \u00b7 rebuilt 1 day(s) of places"},
        // Rebuilt days alone still say nothing was swept first.
        {{{}, 0, {}, 0, {"2026-03-01"}, {"2026-03-01"}}, "nothing to sweep \u00b7 rebuilt 1 day(s) of places"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.sweep.summary(), c.expected);
    EXPECT_TRUE(cases[0].sweep.isEmpty());
    EXPECT_FALSE(cases[1].sweep.isEmpty());
    EXPECT_TRUE(cases[4].sweep.isEmpty());
}

}  // namespace
}  // namespace morrowlake

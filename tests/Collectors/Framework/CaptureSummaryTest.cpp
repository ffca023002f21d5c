#include "Collectors/Framework/CaptureSummary.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

using K = CollectorKind;
using S = CollectorStatus;

TEST(CaptureSummaryTest, DerivationFirstMatchWins) {
    struct Case {
        const char* name;
        bool enabled;
        bool paused;
        std::map<CollectorKind, CollectorStatus> statuses;
        CaptureSummary expected;
    };
    const Case cases[] = {
        {"off and paused", false, true, {{K::window, S::makeRunning()}}, CaptureSummary::off},
        {"paused with errors", true, true, {{K::window, S::makeError("x")}}, CaptureSummary::paused},
        {"running and disabled", true, false, {{K::window, S::makeRunning()}, {K::wifi, S::makeDisabled()}},
         CaptureSummary::collecting},
        {"running and permission", true, false,
         {{K::window, S::makeRunning()}, {K::wifi, S::makeMissingPermission("Location")}}, CaptureSummary::limited},
        {"permission only", true, false, {{K::wifi, S::makeMissingPermission("Location")}},
         CaptureSummary::needsAttention},
        {"disabled only", true, false, {{K::wifi, S::makeDisabled()}}, CaptureSummary::stopped},
        {"notice", true, false, {{K::window, S::makeNotice("Paused")}}, CaptureSummary::limited},
        {"stopped and running", true, false, {{K::window, S::makeStopped()}, {K::file, S::makeRunning()}},
         CaptureSummary::limited},
        {"empty", true, false, {}, CaptureSummary::stopped},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureSummary(c.enabled, c.paused, c.statuses), c.expected) << c.name;
}

TEST(CaptureSummaryTest, Texts) {
    CaptureSummary starting = CaptureSummary::starting;
    EXPECT_EQ(starting.title(), "Starting\u2026");
    EXPECT_EQ(starting.symbol(), "clock");
    EXPECT_FALSE(starting.isCollecting());
    CaptureSummary limited = CaptureSummary::limited;
    EXPECT_EQ(limited.title(), "Limited capture");
    EXPECT_EQ(limited.detail(), "Some activity sources need attention. Review Capture settings.");
    EXPECT_EQ(limited.symbol(), "exclamationmark.circle");
    EXPECT_TRUE(limited.isCollecting());
    EXPECT_TRUE(CaptureSummary(CaptureSummary::collecting).isCollecting());
    EXPECT_EQ(CaptureSummary(CaptureSummary::paused).symbol(), "pause.circle");
}

}  // namespace
}  // namespace morrowlake

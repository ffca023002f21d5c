#include "Core/CaptureRules/HiddenReason.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(HiddenReasonTest, RawValuesRoundTrip) {
    const std::pair<HiddenReason, const char*> cases[] = {
        {HiddenReason::privateBrowsing, "private"}, {HiddenReason::app, "app"}, {HiddenReason::site, "site"},
        {HiddenReason::keyword, "keyword"},         {HiddenReason::folder, "folder"},
    };
    for (const auto& [reason, raw] : cases) {
        EXPECT_EQ(rawValue(reason), raw);
        EXPECT_EQ(hiddenReasonFromRawValue(raw), reason);
    }
    for (const char* other : {"privateBrowsing", "App", "", "folders"}) {
        EXPECT_EQ(hiddenReasonFromRawValue(other), std::nullopt) << other;
    }
}

}  // namespace
}  // namespace morrowlake

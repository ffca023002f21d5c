#include "Core/Maintenance/RedactionResult.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

TEST(RedactionResultTest, SummaryTellsWhatWasRemoved) {
    const std::string retained =
        "Retained activity history and daily summaries are unchanged. Use Clear history to remove those too.";
    const std::string failed = "Could not finish removing recorded history.";
    struct Case {
        int64_t windows;
        int64_t files;
        bool failed;
        std::string summary;
    };
    const Case cases[] = {
        {3, 1, false,
         "3 window events blanked, 1 file activity row deleted. Active time is unchanged. " + retained},
        {1, 0, false, "1 window event blanked. Active time is unchanged. " + retained},
        {0, 12, false, "12 file activity rows deleted. Active time is unchanged. " + retained},
        {0, 0, false, "No raw records in the last 14 days matched. " + retained},
        {2, 0, true, failed + " 2 window events blanked before the failure. Try again. " + retained},
        {1, 2, true, failed + " 1 window event blanked, 2 file activity rows deleted before the failure. Try again. " + retained},
        {0, 0, true, failed + " No removals completed. Try again. " + retained},
    };
    for (const auto& c : cases) {
        RedactionResult result{c.windows, c.files, std::nullopt};
        if (c.failed) result.failure = failed;
        EXPECT_EQ(result.summary(), c.summary);
    }

    const RedactionResult some{2, 3, std::nullopt};
    EXPECT_EQ(some.total(), 5);
    EXPECT_FALSE(some.isEmpty());
    EXPECT_TRUE(some.succeeded());
    EXPECT_TRUE(RedactionResult{}.isEmpty());
    EXPECT_FALSE((RedactionResult{0, 0, failed}).succeeded());
}

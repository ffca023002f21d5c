#include "Core/Events/RedactionResult.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

TEST(RedactionResultTest, SummaryTellsWhatWasRemoved) {
    const std::string retained =
        "Retained activity history and daily summaries are unchanged. Use Clear history to remove those too.";
    const std::string failed = "Could not finish removing recorded history.";
    struct Case {
        RedactionResult result;
        std::string summary;
    };
    const Case cases[] = {
        {{3, 1, std::nullopt},
         "3 window events blanked, 1 file activity row deleted. Active time is unchanged. " + retained},
        {{1, 0, std::nullopt}, "1 window event blanked. Active time is unchanged. " + retained},
        {{0, 12, std::nullopt}, "12 file activity rows deleted. Active time is unchanged. " + retained},
        {{0, 0, std::nullopt}, "No raw records in the last 14 days matched. " + retained},
        {{2, 0, failed}, failed + " 2 window events blanked before the failure. Try again. " + retained},
        {{1, 2, failed}, failed + " 1 window event blanked, 2 file activity rows deleted before the failure. Try again. " + retained},
        {{0, 0, failed}, failed + " No removals completed. Try again. " + retained},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result.summary(), c.summary);

    const RedactionResult some{2, 3, std::nullopt};
    EXPECT_EQ(some.total(), 5);
    EXPECT_FALSE(some.isEmpty());
    EXPECT_TRUE(some.succeeded());
    EXPECT_TRUE(RedactionResult{}.isEmpty());
    EXPECT_FALSE((RedactionResult{0, 0, failed}).succeeded());
}

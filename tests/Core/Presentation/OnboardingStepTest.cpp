#include "Core/Presentation/OnboardingStep.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace morrowlake {
namespace {

TEST(OnboardingStepTest, RawValuesNameFourStepsWithTheirWordsAndNeighbours) {
    struct Case {
        int raw;
        const char* title;
        const char* subtitle;
        const char* symbol;
        std::optional<int> previous;
        std::optional<int> next;
    };
    const Case cases[] = {
        {0, "What Morrowlake collects", "Your activity stays on this computer. No screenshots. No file contents.",
         "square.stack.3d.down.right", std::nullopt, 1},
        {1, "Window titles", "App and window details, stored only on this computer.", "macwindow", 0, 2},
        {2, "Folders", "Morrowlake watches folders you choose, and nothing else.", "folder", 1, 3},
        {3, "Local agents", "When Claude Code and Codex worked, if you use them.", "curlybraces", 2, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        std::optional<OnboardingStep> step = OnboardingStep::fromRawValue(c.raw);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->rawValue(), c.raw);
        EXPECT_EQ(step->id(), c.raw);
        EXPECT_EQ(OnboardingStep::allCases()[static_cast<std::size_t>(c.raw)], *step);
        EXPECT_EQ(step->title(), c.title);
        EXPECT_EQ(step->subtitle(), c.subtitle);
        EXPECT_EQ(step->symbol(), c.symbol);
        auto raw = [](std::optional<OnboardingStep> other) -> std::optional<int> {
            if (!other) return std::nullopt;
            return other->rawValue();
        };
        EXPECT_EQ(raw(step->previous()), c.previous);
        EXPECT_EQ(raw(step->next()), c.next);
        EXPECT_EQ(step->isFirst(), c.raw == 0);
        EXPECT_EQ(step->isLast(), c.raw == 3);
        EXPECT_EQ(step->isSkippable(), c.raw != 0) << "the last step counts as skippable too";
    }
    for (int raw : {-1, 4, 255, 256}) EXPECT_FALSE(OnboardingStep::fromRawValue(raw)) << raw;
}

TEST(OnboardingStepTest, StepsOrderByRawValueAndTheLastOneFinishes) {
    EXPECT_LT(OnboardingStep(OnboardingStep::welcome), OnboardingStep(OnboardingStep::accessibility));
    EXPECT_LT(OnboardingStep(OnboardingStep::folders), OnboardingStep(OnboardingStep::agents));
    EXPECT_EQ(OnboardingStep::primaryTitle(true), "Finish setup");
    EXPECT_EQ(OnboardingStep::primaryTitle(false), "Continue");
}

}  // namespace
}  // namespace morrowlake

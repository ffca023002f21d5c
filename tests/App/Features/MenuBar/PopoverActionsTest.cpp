#include "App/Features/MenuBar/PopoverActions.hpp"
#include "Support/TestTime.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace morrowlake {
namespace {

using ActionRow = PopoverActions::Row;
using Control = PopoverActions::CaptureControl;

const Instant may1At1430{std::chrono::seconds(1714573800)};  // 2024-05-01 14:30 UTC

TEST(PopoverActionsTest, TheColumnHoldsTheReadyRowsOnlyWhenReady) {
    struct Case {
        const char* name;
        bool ready;
        bool onboardingCompleted;
        bool hasUpdate;
        std::vector<ActionRow> rows;
    };
    const Case cases[] = {
        {"idle or failed", false, false, false, {ActionRow::openMainWindow, ActionRow::settings, ActionRow::quit}},
        {"not ready with an update", false, false, true, {ActionRow::update, ActionRow::openMainWindow, ActionRow::settings, ActionRow::quit}},
        {"ready, set up", true, true, false,
         {ActionRow::openMainWindow, ActionRow::captureControl, ActionRow::clearHistory, ActionRow::settings, ActionRow::quit}},
        {"ready, setup unfinished, an update", true, false, true,
         {ActionRow::update, ActionRow::setupReminder, ActionRow::openMainWindow, ActionRow::captureControl, ActionRow::clearHistory, ActionRow::settings,
          ActionRow::quit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopoverActions::rows(c.ready, c.onboardingCompleted, c.hasUpdate), c.rows);
    }
}

TEST(PopoverActionsTest, TheCaptureControlFollowsTheSwitchThenThePauseThenTheSummary) {
    struct Case {
        const char* name;
        bool enabled;
        bool paused;
        CaptureSummary summary;
        Control control;
    };
    const Case cases[] = {
        {"switched off while paused", false, true, CaptureSummary::paused, Control::turnOn},
        {"switched off, collecting", false, false, CaptureSummary::collecting, Control::turnOn},
        {"paused through the wiring", true, true, CaptureSummary::collecting, Control::resume},
        {"limited", true, false, CaptureSummary::limited, Control::pauseMenu},
        {"collecting", true, false, CaptureSummary::collecting, Control::pauseMenu},
        {"starting", true, false, CaptureSummary::starting, Control::reviewSettings},
        {"off", true, false, CaptureSummary::off, Control::reviewSettings},
        {"paused without a paused wiring", true, false, CaptureSummary::paused, Control::reviewSettings},
        {"stopped", true, false, CaptureSummary::stopped, Control::reviewSettings},
        {"needs attention", true, false, CaptureSummary::needsAttention, Control::reviewSettings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PopoverActions::captureControl(c.enabled, c.paused, c.summary), c.control);
    }
}

TEST(PopoverActionsTest, TheResumeTitleNamesTheEndInTheShortLocalTime) {
    EXPECT_EQ(PopoverActions::resumeTitle(std::nullopt, Locale{"en_GB"}, utc), "Resume capture");
    EXPECT_EQ(PopoverActions::resumeTitle(may1At1430, Locale{"en_GB"}, utc), "Resume \u00b7 paused until 14:30");
    EXPECT_EQ(PopoverActions::resumeTitle(may1At1430, Locale{"de_DE"}, Calendar::inTimeZone("Europe/Berlin")),
              "Resume \u00b7 paused until 16:30");
}

TEST(PopoverActionsTest, TheHeaderShowsTheAbbreviatedDateInTheLocalesOrder) {
    EXPECT_EQ(PopoverActions::headerTitle(may1At1430, Locale{"en_US"}, utc), "Wed, May 1");
    EXPECT_EQ(PopoverActions::headerTitle(may1At1430, Locale{"en_GB"}, utc), "Wed, 1 May");
    // Late in the evening in UTC is already the next day further east.
    const Instant lateEvening{std::chrono::seconds(1714606200)};  // 2024-05-01 23:30 UTC
    EXPECT_EQ(PopoverActions::headerTitle(lateEvening, Locale{"en_US"}, Calendar::inTimeZone("Asia/Tokyo")), "Thu, May 2");
}

TEST(PopoverActionsTest, TheUpdateRowsLabelFallsBackToItsTitle) {
    EXPECT_EQ(PopoverActions::updateAccessibilityLabel("Update to 2.0\u2026", std::nullopt), "Update to 2.0\u2026");
    EXPECT_EQ(PopoverActions::updateAccessibilityLabel("Update to 2.0\u2026", "Morrowlake 2.0 is available."),
              "Morrowlake 2.0 is available.");
    EXPECT_EQ(PopoverActions::updateAccessibilityLabel(std::nullopt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace morrowlake

#include "App/Features/Settings/General/GeneralSettingsModel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Settings/Defaults.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using namespace std::chrono_literals;
using testing::drainMainLoop;

// A picker's colour: one number stands for the three components.
struct Shade {
    int value = 0;
    bool operator==(const Shade&) const = default;
};

// The saves the state made, on a clock the test moves; a save answers `succeeds`.
struct Saves {
    std::vector<std::string> written;
    std::vector<std::chrono::milliseconds> at;
    bool succeeds = true;
    // When set, a save ends only once it is set.
    std::shared_ptr<MainEvent> gate;
};

MainTask<bool> recordSave(std::shared_ptr<Saves> saves, std::chrono::milliseconds now, std::string hex) {
    saves->written.push_back(std::move(hex));
    saves->at.push_back(now);
    if (saves->gate) co_await saves->gate->wait();
    co_return saves->succeeds;
}

class GeneralSettingsModelTest : public ::testing::Test {
protected:
    std::unique_ptr<GeneralSettingsModel<Shade>> makeState() {
        GeneralSettingsModel<Shade>::Services services{
            [](const Shade& shade) { return "#" + std::to_string(shade.value); },
            [saves = saves, clock = &now](std::string hex) { return recordSave(saves, *clock, std::move(hex)); },
            delays.scheduler(),
        };
        return std::make_unique<GeneralSettingsModel<Shade>>(std::move(services));
    }
    void advance(std::chrono::milliseconds by) {
        for (auto step = 0ms; step < by; step += 10ms) {
            now += 10ms;
            delays.advance(10ms);
        }
        drainMainLoop();
    }

    testing::ManualDelays delays;
    std::chrono::milliseconds now{0};
    std::shared_ptr<Saves> saves = std::make_shared<Saves>();
};

TEST_F(GeneralSettingsModelTest, QuickPicksSaveOnlyTheLastColourAFullDelayAfterIt) {
    auto state = makeState();
    for (int shade = 1; shade <= 5; ++shade) {
        state->pickAccent(Shade{shade});
        EXPECT_EQ(state->accent(Shade{100}, Shade{0}), Shade{shade}) << "the picker shows each pick at once";
        advance(shade < 5 ? 250ms : 0ms);
    }
    EXPECT_TRUE(state->pendingAccent());
    advance(290ms);
    EXPECT_EQ(saves->written, std::vector<std::string>{}) << "still inside the delay of the last pick";
    advance(10ms);
    EXPECT_EQ(saves->written, std::vector<std::string>{"#5"});
    EXPECT_EQ(saves->at, std::vector<std::chrono::milliseconds>{1300ms}) << "0.3 s after the last pick at 1.0 s";
    EXPECT_FALSE(state->pendingAccent());
    EXPECT_EQ(state->draftAccent(), std::nullopt) << "the stored colour shows again";
    EXPECT_EQ(state->accent(Shade{100}, Shade{0}), Shade{100});
    advance(1s);
    EXPECT_EQ(saves->written.size(), 1u);
}

TEST_F(GeneralSettingsModelTest, AResetDropsTheWaitingPickAndWritesOnlyTheDefault) {
    auto state = makeState();
    state->pickAccent(Shade{7});
    advance(100ms);
    state->resetAccent(Defaults::accentHex);
    EXPECT_EQ(state->draftAccent(), std::nullopt);
    EXPECT_FALSE(state->pendingAccent());
    advance(1s);
    EXPECT_EQ(saves->written, std::vector<std::string>{Defaults::accentHex});
}

TEST_F(GeneralSettingsModelTest, ASaveClearsTheDraftWhetherOrNotItWentThrough) {
    for (bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "saved" : "save failed");
        saves->succeeds = succeeds;
        auto state = makeState();
        int cleared = 0;
        state->onDraftCleared([&cleared] { ++cleared; });
        state->pickAccent(Shade{3});
        advance(300ms);
        EXPECT_EQ(state->draftAccent(), std::nullopt) << "the picker falls back to the stored colour";
        EXPECT_EQ(state->accent(std::nullopt, Shade{9}), Shade{9}) << "a stored text that is no colour: the fallback";
        EXPECT_EQ(cleared, 1);
    }
}

TEST_F(GeneralSettingsModelTest, APickMadeWhileASaveRunsKeepsItsDraftWhenThatSaveLands) {
    saves->gate = std::make_shared<MainEvent>();
    auto state = makeState();
    state->pickAccent(Shade{1});
    advance(300ms);
    ASSERT_EQ(saves->written, std::vector<std::string>{"#1"});
    state->pickAccent(Shade{2});
    saves->gate->set();
    drainMainLoop();
    EXPECT_EQ(state->draftAccent(), Shade{2}) << "the earlier save clears only its own colour";
    advance(300ms);
    EXPECT_EQ(saves->written, (std::vector<std::string>{"#1", "#2"}));
    EXPECT_EQ(state->draftAccent(), std::nullopt);
}

TEST_F(GeneralSettingsModelTest, AStateThatGoesWithAPickWaitingStillSavesIt) {
    auto state = makeState();
    int cleared = 0;
    state->onDraftCleared([&cleared] { ++cleared; });
    state->pickAccent(Shade{4});
    advance(100ms);
    state.reset();
    drainMainLoop();
    EXPECT_EQ(saves->written, std::vector<std::string>{"#4"}) << "saved when the pane goes, not dropped";
    EXPECT_EQ(cleared, 0) << "nothing is written back into a state that is gone";
    advance(1s);
    EXPECT_EQ(saves->written.size(), 1u) << "and only once";
}

TEST_F(GeneralSettingsModelTest, TheLaunchChangeAndTheLoginItemStates) {
    using Under = LoginItemState::Under;
    struct Case {
        const char* situation;
        bool wanted;
        std::optional<std::string> error;
        bool requiresApproval;
        bool storedSetting;
        LoginItemState shown;
    };
    const std::string refused = "The desktop refused the login item: Permission denied";
    const std::vector<Case> cases{
        {"no login item, no error", false, std::nullopt, false, false,
         {false, Under::footnote, LoginItemState::footnote, LoginItemState::settingsButton, ""}},
        {"enabled and setting on", true, std::nullopt, false, true,
         {true, Under::footnote, LoginItemState::footnote, LoginItemState::settingsButton, ""}},
        {"waiting for approval", true, "macOS needs your approval", true, false,
         {true, Under::approvalClock, LoginItemState::approvalLabel, LoginItemState::approveButton,
          LoginItemState::waitingValue}},
        {"turned off while approval was awaited", false, std::nullopt, true, false,
         {false, Under::footnote, LoginItemState::footnote, LoginItemState::settingsButton, ""}},
        {"last change failed", true, refused, false, false,
         {false, Under::error, refused, LoginItemState::settingsButton, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        auto state = makeState();
        state->finishLaunchChange(c.wanted, c.error, c.requiresApproval);
        EXPECT_EQ(state->loginItemState(c.storedSetting), c.shown);
        EXPECT_EQ(state->launchShows(c.storedSetting), c.shown.toggle);
        if (c.shown.under == Under::approvalClock) {
            EXPECT_EQ(state->loginItemError, std::nullopt) << "awaiting approval is no failure";
        }
    }
    auto state = makeState();
    state->finishLaunchChange(true, refused, false);
    state->finishLaunchChange(true, std::nullopt, false);
    EXPECT_EQ(state->loginItemError, std::nullopt) << "a change that went through clears the last failure";
}

TEST(GeneralSettingsTest, TheResetIsOffOnlyForTheDefaultInAnyLetterCase) {
    struct Case {
        const char* stored;
        bool enabled;
    };
    for (const Case& c : std::vector<Case>{
             {"#C8963E", false}, {"#c8963e", false}, {"#123456", true}, {"not a colour", true}, {" #C8963E", true}}) {
        EXPECT_EQ(GeneralSettings::resetEnabled(c.stored), c.enabled) << c.stored;
    }
}

TEST(GeneralSettingsTest, TheSetupFootnoteAndTheSnapshotAnchor) {
    EXPECT_EQ(GeneralSettings::setupFootnote(true),
              "Walks through permissions, folders and the agent hooks again. Nothing is reset.");
    EXPECT_EQ(GeneralSettings::setupFootnote(false), "Setup has not been finished yet.");
    EXPECT_TRUE(GeneralSettings::scrollsToSupport("support"));
    for (const std::optional<std::string>& other :
         {std::optional<std::string>(), std::optional<std::string>("power"), std::optional<std::string>("Support"),
          std::optional<std::string>("")}) {
        EXPECT_FALSE(GeneralSettings::scrollsToSupport(other)) << other.value_or("(unset)");
    }
}

}  // namespace
}  // namespace morrowlake

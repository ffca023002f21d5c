#pragma once

#include <QSize>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "App/Features/MainWindow/MainWindowSection.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Snapshot/SnapshotSwitches.hpp"

namespace morrowlake {

// The stages a run calls, in the order a full run calls them within one appearance.
enum class SnapshotStage { days, overviewRanges, trackers, onboarding, settings, diagnostics, exportSheet, menuBar };

// "captureDays", "captureOverviewRanges", …, "captureMenuBar".
std::string_view snapshotStageName(SnapshotStage stage);

// The run's script: its order, waits, sizes, appearances and stage order, over steps the driver
// supplies (a test records them). Main thread only.
struct SnapshotRun {
    static constexpr int openerChecks = 50;
    static constexpr std::chrono::milliseconds openerPoll{200};
    static constexpr std::chrono::milliseconds afterOpening{3000};
    // Start-up still under way after the first wait: a slow encrypted open would otherwise put
    // the start-up view in every image and a late setup sheet over all of them.
    static constexpr std::chrono::milliseconds startUpPoll{200};
    static constexpr int startUpChecks = 150;
    static constexpr std::chrono::milliseconds afterDismissing{1000};
    static constexpr std::chrono::milliseconds afterAppearance{1000};
    static constexpr std::chrono::milliseconds afterSection{2000};
    static constexpr QSize regularSize{1200, 760};
    static constexpr QSize compactSize{960, 760};

    struct Appearing {
        Appearance::Choice choice;
        const char* suffix;
    };
    static constexpr std::array<Appearing, 2> appearances{{{Appearance::Choice::light, "light"},
                                                           {Appearance::Choice::dark, "dark"}}};

    struct Steps {
        std::function<void(const std::filesystem::path&)> createFolder;
        std::function<bool()> hasOpener;
        std::function<void()> openMainWindow;
        std::function<void()> activate;
        // On the monotonic clock; never fails.
        std::function<MainTask<void>(std::chrono::milliseconds)> sleep;
        // The model still exists and its start-up is under way.
        std::function<bool()> isStartingUp;
        // Closes the setup sheet when the model still exists.
        std::function<void()> dismissOnboarding;
        std::function<void(QSize)> sizeMainWindow;
        std::function<void(Appearance::Choice)> setAppearance;
        std::function<void(std::optional<MainWindowSection>)> setForcedSection;
        std::function<MainTask<void>(SnapshotStage, std::string suffix)> capture;
        // Logs where the images went.
        std::function<void(const std::filesystem::path&)> logWritten;
        // Asks the application to quit: with exit status 1 when an image of the run failed.
        std::function<void()> quit;
    };

    // The stages of one appearance of a full run, in order.
    static std::vector<SnapshotStage> stages(const SnapshotSwitches& switches);

    static MainTask<void> perform(SnapshotSwitches switches, std::filesystem::path folder, Steps steps);
};

}  // namespace morrowlake

#include "Core/Presentation/OnboardingProgress.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Core/Settings/Settings.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {

inline void PrintTo(OnboardingStep step, std::ostream* out) { *out << step.title(); }

namespace {

using SuggestionRow = OnboardingFolderSuggestion;
using Step = OnboardingStep;

OnboardingProgress at(Step step) {
    OnboardingProgress progress;
    progress.step = step;
    return progress;
}

TEST(OnboardingProgressTest, NavigationMovesWithinTheFourStepsAndRecordsSkips) {
    struct Case {
        const char* name;
        Step from;
        void (*move)(OnboardingProgress&);
        Step to;
        std::set<Step> skipped;
    };
    const Case cases[] = {
        {"advance welcome", Step::welcome, [](OnboardingProgress& p) { p.advance(); }, Step::accessibility, {}},
        {"advance folders", Step::folders, [](OnboardingProgress& p) { p.advance(); }, Step::agents, {}},
        {"advance agents", Step::agents, [](OnboardingProgress& p) { p.advance(); }, Step::agents, {}},
        {"retreat welcome", Step::welcome, [](OnboardingProgress& p) { p.retreat(); }, Step::welcome, {}},
        {"retreat accessibility", Step::accessibility, [](OnboardingProgress& p) { p.retreat(); }, Step::welcome, {}},
        {"skip welcome", Step::welcome, [](OnboardingProgress& p) { p.skip(); }, Step::welcome, {}},
        {"skip accessibility", Step::accessibility, [](OnboardingProgress& p) { p.skip(); }, Step::folders,
         {Step::accessibility}},
        {"skip agents", Step::agents, [](OnboardingProgress& p) { p.skip(); }, Step::agents, {Step::agents}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingProgress progress = at(c.from);
        c.move(progress);
        EXPECT_EQ(progress.step, c.to);
        EXPECT_EQ(progress.skipped, c.skipped);
    }

    // A skip stays recorded when the user comes back and goes on with Continue.
    OnboardingProgress progress = at(Step::accessibility);
    progress.skip();
    progress.retreat();
    progress.advance();
    EXPECT_EQ(progress.step, Step::folders);
    EXPECT_EQ(progress.skipped, std::set<Step>{Step::accessibility});
}

TEST(OnboardingProgressTest, DerivedMembersFollowTheStep) {
    struct Case {
        Step step;
        const char* label;
    };
    const Case cases[] = {
        {Step::welcome, "Step 1 of 4: What Morrowlake collects"},
        {Step::accessibility, "Step 2 of 4: Window titles"},
        {Step::folders, "Step 3 of 4: Folders"},
        {Step::agents, "Step 4 of 4: Local agents"},
    };
    for (const Case& c : cases) {
        OnboardingProgress progress = at(c.step);
        EXPECT_EQ(progress.indicatorLabel(), c.label);
        EXPECT_EQ(progress.position(), c.step.rawValue() + 1);
        EXPECT_EQ(progress.canGoBack(), c.step != Step::welcome) << c.label;
        EXPECT_EQ(progress.isLastStep(), c.step == Step::agents) << c.label;
    }
    EXPECT_EQ(OnboardingProgress::stepCount, 4);
}

// Folder rows over a temporary home: ~/code and ~/Documents are folders, ~/Downloads is a file,
// ~/Desktop is missing.
class OnboardingProgressFoldersTest : public ::testing::Test {
protected:
    OnboardingProgressFoldersTest() {
        std::filesystem::create_directories(home / "code");
        std::filesystem::create_directories(home / "Documents");
        testing::writeFile(home / "Downloads", "not a folder");
    }

    std::string in(const std::string& name) const { return (home / name).string(); }

    testing::TemporaryDirectory folder;
    std::filesystem::path home = folder.path() / "home";
    testing::ScopedEnvironment homeVariable{"HOME", home.c_str()};
};

TEST_F(OnboardingProgressFoldersTest, FirstRunTicksTheDefaultFoldersThatExist) {
    Settings first = Settings::defaultSettings();
    std::vector<std::string> preselected = OnboardingProgress::preselectedRoots(first);
    EXPECT_EQ(preselected, Settings::suggestedRoots());

    auto rows = OnboardingProgress::foldersFor(Settings::suggestedRoots(), first.roots, preselected);
    EXPECT_EQ(rows, (std::vector<SuggestionRow>{{in("code"), true, true}, {in("Documents"), true, true}}))
        << "a file and a missing folder give no row";
    EXPECT_EQ(rows[1].displayPath(), "~/Documents");

    Settings completed = first;
    completed.onboardingCompleted = true;
    EXPECT_TRUE(OnboardingProgress::preselectedRoots(completed).empty());
    Settings withRoots = first;
    withRoots.roots = {in("code")};
    EXPECT_TRUE(OnboardingProgress::preselectedRoots(withRoots).empty());
}

TEST_F(OnboardingProgressFoldersTest, ExistingRootsTickTheirSuggestionOrFollowTheSuggestions) {
    // "~/Documents" is suggested and, expanded, an existing root: one row, at the suggestion's
    // place. A root that vanished stays listed and ticked; a preselected path adds no row.
    auto rows = OnboardingProgress::foldersFor({"~/code", "~/Documents", "~/Downloads", "~/Documents"},
                                               {in("Gone"), in("Documents"), "~/code/app"},
                                               {"~/Desktop", in("Elsewhere")});
    EXPECT_EQ(rows, (std::vector<SuggestionRow>{{in("code"), false, true},
                                      {in("Documents"), true, true},
                                      {in("Gone"), true, false},
                                      {in("code/app"), true, false}}));

    // The directory test is the one given.
    auto everything = OnboardingProgress::foldersFor({"~/Desktop"}, {}, {"~/Desktop"},
                                                     [](const std::string&) { return true; });
    EXPECT_EQ(everything, (std::vector<SuggestionRow>{{in("Desktop"), true, true}}));
}

TEST_F(OnboardingProgressFoldersTest, AddingAndTickingRows) {
    OnboardingProgress progress;
    progress.folders = {{in("code"), false, true}, {in("Documents"), true, true}};

    progress.addFolder("~/code");
    EXPECT_EQ(progress.folders[0], (SuggestionRow{in("code"), true, true})) << "ticked, still a suggestion";
    progress.addFolder(in("Projects"));
    progress.addFolder(in("Projects"));
    EXPECT_EQ(progress.folders.size(), 3u);
    EXPECT_EQ(progress.folders[2], (SuggestionRow{in("Projects"), true, false}));

    progress.setFolder(in("Documents"), false);
    progress.setFolder("~/code", false);  // no expansion: matches nothing
    progress.setFolder(in("Unknown"), true);
    EXPECT_EQ(progress.selectedFolders(), (std::vector<std::string>{in("code"), in("Projects")}));
    progress.setFolder(in("code"), false);
    EXPECT_EQ(progress.selectedFolders(), std::vector<std::string>{in("Projects")});
}

TEST(OnboardingProgressTest, ApplyWritesOnlyTheOutcomeOfSetup) {
    Settings before = Settings::defaultSettings();
    before.roots = {"/old"};
    before.captureEnabled = false;
    before.wifiTrackingEnabled = true;
    before.codexWatchingEnabled = true;
    before.codexSessionsDirectory = "~/sessions";

    OnboardingProgress progress;
    progress.folders = {{"/a", true, true}, {"/b", false, true}, {"/c", true, false}};
    progress.codexDetected = false;
    progress.codexWatchingEnabled = true;
    progress.claudeHookInstalled = true;
    progress.launchAtLogin = true;
    progress.captureEnabled = true;

    Settings after = before;
    progress.apply(after);
    Settings expected = before;
    expected.roots = {"/a", "/c"};
    expected.codexWatchingEnabled = false;  // switched on, but no Codex
    expected.claudeHookInstalled = true;
    expected.launchAtLogin = true;
    expected.onboardingCompleted = true;
    EXPECT_EQ(after, expected) << "capture's switch and every other field stay";

    progress.codexDetected = true;
    progress.apply(after);
    EXPECT_TRUE(after.codexWatchingEnabled);
    progress.codexWatchingEnabled = false;
    progress.apply(after);
    EXPECT_FALSE(after.codexWatchingEnabled);
}

TEST(OnboardingProgressTest, FinishSummaryTellsWhatFinishingDoes) {
    struct Case {
        const char* name;
        bool captureEnabled;
        bool accessibilityGranted;
        int folders;
        bool claudeHookInstalled;
        bool codexDetected;
        bool codexWatchingEnabled;
        bool launchAtLogin;
        std::vector<std::string> lines;
    };
    const std::string captureOff =
        "Capture stays off. Turn on Record activity in Settings › Capture when you are ready.";
    const Case cases[] = {
        {"capture off, granted, three folders", false, true, 3, false, false, false, false,
         {captureOff, "Window titles: ready when capture is on.", "3 folders selected."}},
        {"capture off, one folder, everything on", false, false, 1, true, true, true, true,
         {captureOff, "Window titles: off until an X11 display names the active window.", "1 folder selected.",
          "Claude Code hook: installed.", "Codex sessions: enabled when capture is on.",
          "Morrowlake starts at login."}},
        {"capture on, everything on", true, true, 2, true, true, true, true,
         {"Window titles: on.", "Watching 2 folders.", "Claude Code hook: installed.", "Codex sessions: watched.",
          "Morrowlake starts at login."}},
        {"capture on, one folder, Codex switched off", true, false, 1, false, true, false, false,
         {"Window titles: off until an X11 display names the active window.", "Watching 1 folder."}},
        {"no folders, Codex absent", true, true, 0, false, false, true, false,
         {"Window titles: on.", "No folders watched."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingProgress progress;
        progress.captureEnabled = c.captureEnabled;
        progress.accessibilityGranted = c.accessibilityGranted;
        for (int index = 0; index < c.folders; ++index)
            progress.folders.push_back({"/f" + std::to_string(index), true, true});
        progress.folders.push_back({"/unticked", false, true});
        progress.claudeHookInstalled = c.claudeHookInstalled;
        progress.codexDetected = c.codexDetected;
        progress.codexWatchingEnabled = c.codexWatchingEnabled;
        progress.launchAtLogin = c.launchAtLogin;
        EXPECT_EQ(progress.finishSummary(), c.lines);
    }
}

}  // namespace
}  // namespace morrowlake

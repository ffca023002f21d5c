#include "App/UI/Snapshot/SnapshotRun.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Support/MainLoopWaits.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

using Script = std::vector<std::string>;

MainTask<void> done() { co_return; }

// Each step the run takes, as a line; sleeps end at once.
struct Recorder {
    Script lines;
    int openerFoundAtCheck = 1;  // 0: never
    int startUpChecksLeft = 0;
    int openerChecks = 0;

    SnapshotRun::Steps steps() {
        SnapshotRun::Steps steps;
        steps.createFolder = [this](const std::filesystem::path& folder) { lines.push_back("create " + folder.string()); };
        steps.hasOpener = [this] {
            ++openerChecks;
            return openerFoundAtCheck > 0 && openerChecks >= openerFoundAtCheck;
        };
        steps.openMainWindow = [this] { lines.push_back("open"); };
        steps.activate = [this] { lines.push_back("activate"); };
        steps.sleep = [this](std::chrono::milliseconds delay) {
            lines.push_back("sleep " + std::to_string(delay.count()));
            return done();
        };
        steps.isStartingUp = [this] { return startUpChecksLeft-- > 0; };
        steps.dismissOnboarding = [this] { lines.push_back("dismiss"); };
        steps.sizeMainWindow = [this](QSize size) {
            lines.push_back("size " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        };
        steps.setAppearance = [this](Appearance::Choice choice) {
            static const char* const names[] = {"light", "dark", "none"};
            lines.push_back(std::string("appearance ") + names[int(choice)]);
        };
        steps.setForcedSection = [this](std::optional<MainWindowSection> section) {
            lines.push_back("section " + (section ? std::string(rawValue(*section)) : std::string("none")));
        };
        steps.capture = [this](SnapshotStage stage, std::string suffix) {
            lines.push_back(std::string(snapshotStageName(stage)) + " " + suffix);
            return done();
        };
        steps.logWritten = [this](const std::filesystem::path& folder) { lines.push_back("log " + folder.string()); };
        steps.quit = [this] { lines.push_back("quit"); };
        return steps;
    }
};

class SnapshotRunTest : public testing::WidgetTest {
protected:
    Script run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "morrowlake");
        SnapshotSwitches switches = SnapshotSwitches::read(arguments, "/work");
        EXPECT_TRUE(testing::runToEnd(SnapshotRun::perform(switches, *switches.folder, recorder.steps())));
        return recorder.lines;
    }
    // The lines after the window is sized, up to the end.
    static Script appearancePart(const Script& lines) {
        auto sized = std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("size"); });
        return sized == lines.end() ? Script{} : Script(std::next(sized), lines.end());
    }
    static Script oneAppearance(const std::string& suffix, const Script& optional = {}) {
        Script lines{"appearance " + suffix, "sleep 1000", "section activity", "sleep 2000", "captureDays " + suffix,
                     "captureOverviewRanges " + suffix, "captureTrackers " + suffix};
        for (const std::string& stage : optional) lines.push_back(stage + " " + suffix);
        lines.push_back("captureMenuBar " + suffix);
        return lines;
    }
    static Script ending() { return {"appearance none", "section none", "log /work/out", "quit"}; }

    Recorder recorder;
};

TEST_F(SnapshotRunTest, AFullRunWaitsForTheOpenerAndStartUpThenWritesLightThenDark) {
    recorder.openerFoundAtCheck = 3;
    recorder.startUpChecksLeft = 2;
    Script expected{"create /work/out", "sleep 200", "sleep 200", "open", "activate", "sleep 3000",
                    // Start-up still under way twice after the first wait.
                    "sleep 200", "sleep 200", "dismiss", "sleep 1000", "size 1200x760"};
    for (const std::string& line : oneAppearance("light")) expected.push_back(line);
    for (const std::string& line : oneAppearance("dark")) expected.push_back(line);
    for (const std::string& line : ending()) expected.push_back(line);
    EXPECT_EQ(run({"--snapshot", "out"}), expected);
}

TEST_F(SnapshotRunTest, WithoutAnOpenerTheRunWaitsTenSecondsAndGoesOnWithoutIt) {
    recorder.openerFoundAtCheck = 0;
    const Script lines = run({"--snapshot", "out"});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "sleep 200"), SnapshotRun::openerChecks);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "open"), 0);
    EXPECT_EQ(lines.back(), "quit");
}

TEST_F(SnapshotRunTest, AStartUpThatNeverEndsIsWaitedForAtMostThirtySeconds) {
    recorder.startUpChecksLeft = 1000;
    const Script lines = run({"--snapshot", "out"});
    auto dismiss = std::find(lines.begin(), lines.end(), "dismiss");
    auto opening = std::find(lines.begin(), lines.end(), "sleep 3000");
    ASSERT_NE(dismiss, lines.end());
    EXPECT_EQ(std::count(opening, dismiss, "sleep 200"), SnapshotRun::startUpChecks);
    EXPECT_EQ(SnapshotRun::startUpChecks * SnapshotRun::startUpPoll, std::chrono::seconds(30));
}

TEST_F(SnapshotRunTest, CompactSizingAndTheOptionalStagesInTheirFixedOrder) {
    const Script lines = run({"--snapshot-export", "--snapshot-onboarding", "--snapshot", "out", "--snapshot-diagnostics",
                              "--snapshot-compact", "--snapshot-settings"});
    EXPECT_NE(std::find(lines.begin(), lines.end(), "size 960x760"), lines.end());
    const Script optional{"captureOnboarding", "captureSettings", "captureDiagnostics", "captureExport"};
    Script expected = oneAppearance("light", optional);
    for (const std::string& line : oneAppearance("dark", optional)) expected.push_back(line);
    for (const std::string& line : ending()) expected.push_back(line);
    EXPECT_EQ(appearancePart(lines), expected);

    recorder = Recorder{};
    Script settingsOnly = oneAppearance("light", {"captureSettings"});
    for (const std::string& line : oneAppearance("dark", {"captureSettings"})) settingsOnly.push_back(line);
    for (const std::string& line : ending()) settingsOnly.push_back(line);
    EXPECT_EQ(appearancePart(run({"--snapshot", "out", "--snapshot-settings"})), settingsOnly);
}

TEST_F(SnapshotRunTest, MenuOnlyWritesTheDarkMenuBarAndNeitherResetsNorQuits) {
    const Script lines = run({"--snapshot", "out", "--snapshot-menu-only", "--snapshot-settings"});
    EXPECT_EQ(appearancePart(lines), (Script{"appearance dark", "captureMenuBar dark"}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "size 1200x760"), 1);
}

}  // namespace
}  // namespace morrowlake

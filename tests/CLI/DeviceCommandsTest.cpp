#include "CLI/Commands/DeviceCommands.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <sstream>

#include <unicode/locid.h>

#include "CLI/CLIDatabase.hpp"
#include "CLI/CLIEntry.hpp"
#include "Collectors/Devices/DeviceUsageReading.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/ScopedTimeZone.hpp"

namespace morrowlake {
namespace {

using testing::CLIProcess;
using testing::cliEnvironment;

constexpr int64_t deviceNow = 1'700'000'000;  // 2023-11-14 22:13:20 UTC

const DeviceApp zoom{"us.zoom.Zoom", "Zoom"};
const DeviceApp audacityA{"com.a.audacity", "Audacity"};
const DeviceApp audacityB{"com.b.audacity", "Audacity"};
const DeviceApp editor{"org.gnome.TextEditor", "Text Editor"};

// Sets ICU's default locale for the life of the object.
class ScopedICULocale {
public:
    explicit ScopedICULocale(const char* name) : previous_(icu::Locale::getDefault()) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(name), status);
    }
    ~ScopedICULocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous_, status);
    }

private:
    icu::Locale previous_;
};

TEST(DeviceCommandsTest, TheLiveBlockNamesTheMicrophoneUsersAndTheCameraCredit) {
    struct Case {
        const char* name;
        DeviceUsageReading reading;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing", {{}, false, editor, std::nullopt}, "microphone: not in use\ncamera:     not in use"},
        {"sorted by the shown form",
         {{zoom, audacityB, audacityA}, false, std::nullopt, std::nullopt},
         "microphone: Audacity [com.a.audacity], Audacity [com.b.audacity], Zoom [us.zoom.Zoom]\n"
         "camera:     not in use"},
        {"the one microphone app",
         {{zoom}, true, editor, std::nullopt},
         "microphone: Zoom [us.zoom.Zoom]\ncamera:     in use, probably Zoom [us.zoom.Zoom] (inferred: microphone)"},
        {"several microphone apps: the frontmost",
         {{zoom, audacityA}, true, editor, std::nullopt},
         "microphone: Audacity [com.a.audacity], Zoom [us.zoom.Zoom]\n"
         "camera:     in use, probably Text Editor [org.gnome.TextEditor] (inferred: frontmost)"},
        {"no microphone app: the frontmost",
         {{}, true, editor, std::nullopt},
         "microphone: not in use\ncamera:     in use, probably Text Editor [org.gnome.TextEditor] (inferred: frontmost)"},
        {"nobody to credit", {{}, true, std::nullopt, std::nullopt}, "microphone: not in use\ncamera:     in use, app unknown"},
        {"several and no frontmost",
         {{zoom, audacityA}, true, std::nullopt, std::string("no sound server")},
         "microphone: Audacity [com.a.audacity], Zoom [us.zoom.Zoom]\ncamera:     in use, app unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceCommands::describe(c.reading), c.expected);
    }
}

TEST(DeviceCommandsTest, AStampedBlockLinesUpUnderItsFirstLine) {
    EXPECT_EQ(DeviceCommands::stamped("one\ntwo\nthree", "22:13:20"),
              "22:13:20  one\n          two\n          three");
    // The indent counts characters, not bytes.
    EXPECT_EQ(DeviceCommands::stamped("a\nb", "10:13:20\u202fPM"), "10:13:20\u202fPM  a\n" + std::string(13, ' ') + "b");
    EXPECT_EQ(DeviceCommands::stamped("single", "x"), "x  single");
}

TEST(DeviceCommandsTest, TheStampIsTheLocalesMediumTime) {
    testing::ScopedTimeZone zone("UTC");
    const Instant instant{std::chrono::seconds(deviceNow)};
    {
        ScopedICULocale locale("en_GB");
        EXPECT_EQ(DeviceCommands::stamp(instant), "22:13:20");
    }
    {
        ScopedICULocale locale("en_US");
        EXPECT_EQ(DeviceCommands::stamp(instant).substr(0, 8), "10:13:20");
    }
    testing::ScopedTimeZone berlin("Europe/Berlin");
    ScopedICULocale locale("de_DE");
    EXPECT_EQ(DeviceCommands::stamp(instant), "23:13:20");
}

class DeviceCommandsRecordedTest : public ::testing::Test {
protected:
    void use(int64_t start, int64_t end, const std::string& source, const std::string& payload) {
        Event row;
        row.ts = start;
        row.lastTs = end;
        row.kind = EventKind::device;
        row.source = source;
        row.key = "k";
        row.payload = payload;
        EventStore(database, SystemClock::shared(), Calendar::current()).insert(row);
    }
    std::string recorded(const std::string& dayKey) {
        out.str("");
        DeviceCommands(entry).recorded(database, dayKey);
        return out.str();
    }

    testing::ScopedTimeZone zone{"UTC"};
    std::shared_ptr<Database> database = Database::openInMemory();
    std::ostringstream out, err;
    CLIEntry entry{Environment{{"HOME", "/home/someone"}}, out, err, std::make_shared<CLIDatabase>()};
};

TEST_F(DeviceCommandsRecordedTest, EachUseIsALineOldestFirst) {
    EXPECT_EQ(recorded("2023-11-14"), "No microphone or camera use recorded on 2023-11-14.\n");
    const std::string longName(60, 'n');
    use(deviceNow - 3600, deviceNow - 3000, "us.zoom.Zoom", R"({"app":"Zoom","attribution":"reported","device":"microphone"})");
    use(deviceNow - 7200, deviceNow - 6900, "org.gnome.TextEditor",
        R"({"app":"Text Editor","attribution":"frontmost","device":"camera"})");
    use(deviceNow - 600, deviceNow - 700, "unknown", R"({"app":"Unknown app","attribution":"unknown","device":"camera"})");
    use(deviceNow - 300, deviceNow - 240, "com.long",
        R"({"app":")" + longName + R"(","attribution":"microphone","device":"camera"})");
    use(deviceNow - 200, deviceNow - 100, "broken", R"({"app":"x"})");  // undecodable: left out
    use(deviceNow - 86'400, deviceNow - 86'000, "us.zoom.Zoom", R"({"app":"Zoom","attribution":"reported","device":"microphone"})");

    EXPECT_EQ(recorded("2023-11-14"),
              "2023-11-14  4 use(s), oldest first\n"
              "  20:13 – 20:18   Camera      5 m       Text Editor (inferred: frontmost)                 org.gnome.TextEditor\n"
              "  21:13 – 21:23   Microphone  10 m      Zoom                                              us.zoom.Zoom\n"
              "  22:03           Camera      —         Unknown app (inferred: unknown)                   \n"
              "  22:08 – 22:09   Camera      1 m       " + std::string(47, 'n') + "…  com.long\n");
    EXPECT_EQ(recorded("2023-11-12"), "No microphone or camera use recorded on 2023-11-12.\n");
}

// The live mode where no display, sound server or camera answers: nothing in use, no failure.
TEST(DeviceCommandsLiveTest, WithoutADesktopNothingIsInUse) {
    CLIProcess process({"debug", "devices", "--follow"}, cliEnvironment({{"HOME", "/nonexistent"}}));
    const std::string banner = std::string(DeviceCommands::watchingLine) + "\n";
    const std::string text = process.readOutputUntil("camera:", std::chrono::seconds(20));
    ASSERT_EQ(text.substr(0, banner.size()), banner);
    const std::string block = text.substr(banner.size());
    const size_t gap = block.find("  microphone: not in use\n");
    ASSERT_NE(gap, std::string::npos) << block;
    EXPECT_GT(gap, 0u);  // the stamp comes first
    ::kill(process.pid(), SIGINT);
    const testing::CLIOutcome outcome = process.finish();
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, -1);  // Ctrl-C ends it with the default action
}

}  // namespace
}  // namespace morrowlake

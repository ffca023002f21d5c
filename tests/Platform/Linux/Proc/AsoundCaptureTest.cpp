#include "Platform/Linux/Proc/AsoundCapture.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

using morrowlake::platform::proc::captureRunning;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

TEST(AsoundCaptureTest, OnlyARunningCaptureSubstreamOpensTheGate) {
    struct Case {
        const char* name;
        std::string path;  // below the root
        std::string status;
        bool running;
    };
    const std::vector<Case> cases{
        {"running capture", "card0/pcm0c/sub0/status", "state: RUNNING\nowner_pid   : 4242\n", true},
        {"running capture on a later card", "card2/pcm10c/sub1/status", "state: RUNNING\n", true},
        {"prepared capture", "card0/pcm0c/sub0/status", "state: PREPARED\n", false},
        {"closed capture", "card0/pcm0c/sub0/status", "closed\n", false},
        {"running playback", "card0/pcm0p/sub0/status", "state: RUNNING\n", false},
        {"not a card", "timers/pcm0c/sub0/status", "state: RUNNING\n", false},
        {"not a substream", "card0/pcm0c/info", "state: RUNNING\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory root;
        std::filesystem::create_directories((root / c.path).parent_path());
        writeFile(root / c.path, c.status);
        std::filesystem::create_directories(root / "card1" / "pcm0c" / "sub0");
        writeFile(root / "card1" / "pcm0c" / "sub0" / "status", "closed\n");
        EXPECT_EQ(captureRunning(root.path()), c.running);
    }
    EXPECT_FALSE(captureRunning("/nonexistent/asound"));
}

#include <gtest/gtest.h>

#include "Collectors/Framework/StoredCaptureExclusionRecorder.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/CaptureExclusions.hpp"
#include "Core/Events/CollectorStateStore.hpp"

namespace morrowlake {
namespace {

// A pause recorded through the controller's recorder must reach every agent reader.
TEST(StoredCaptureExclusionRecorderTest, WindowsReachEveryToolAndSurviveReopen) {
    auto database = Database::openInMemory();
    auto store = std::make_shared<CollectorStateStore>(database);
    StoredCaptureExclusionRecorder recorder(store);

    recorder.open(1'000, 1'600);
    for (const char* tool : {"claude", "codex"}) {
        CaptureExclusions windows = store->captureExclusions(tool);
        EXPECT_FALSE(windows.contains(int64_t{999})) << tool;
        EXPECT_TRUE(windows.contains(int64_t{1'000})) << tool;
        EXPECT_TRUE(windows.contains(int64_t{1'599})) << tool;
        EXPECT_FALSE(windows.contains(int64_t{1'600})) << tool;
    }

    // An open-ended window (capture switched off) ends where it is closed.
    recorder.open(2'000, std::nullopt);
    EXPECT_TRUE(store->captureExclusions("codex").contains(int64_t{50'000}));
    recorder.close(3'000);
    CaptureExclusions windows = store->captureExclusions("codex");
    EXPECT_TRUE(windows.contains(int64_t{2'999}));
    EXPECT_FALSE(windows.contains(int64_t{3'000}));
    EXPECT_TRUE(windows.contains(int64_t{1'200}));  // the earlier pause is kept
}

}  // namespace
}  // namespace morrowlake

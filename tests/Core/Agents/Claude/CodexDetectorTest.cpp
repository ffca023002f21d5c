#include "Core/Agents/Claude/CodexDetector.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;
using testing::writeFile;

TEST(CodexDetectorTest, InstalledOnlyWhenTheSessionsFolderExists) {
    TemporaryDirectory home;
    const CodexDetector detector{home.path()};
    EXPECT_EQ(detector.sessionsDirectory(), home.path() / ".codex" / "sessions");
    EXPECT_FALSE(detector.isInstalled());
    fs::create_directories(home.path() / ".codex");
    writeFile(home.path() / ".codex" / "sessions", "a file, not a folder");
    EXPECT_FALSE(detector.isInstalled());
    fs::remove(home.path() / ".codex" / "sessions");
    fs::create_directories(home.path() / ".codex" / "sessions");
    EXPECT_TRUE(detector.isInstalled());
}

}  // namespace
}  // namespace morrowlake

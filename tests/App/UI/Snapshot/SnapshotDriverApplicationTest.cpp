// The built application itself in the snapshot mode, headless over a demonstration data folder:
// a menu-only run writes the dark menu bar and keeps running until it is told to quit. A full
// run takes minutes at its real waits; SnapshotDriverRunTest makes one in-process, scaled down.

#include <gtest/gtest.h>

#include <QImageReader>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "Support/ApplicationProcess.hpp"
#include "Support/CLIProcess.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

QSize pngSize(const std::filesystem::path& file) {
    return QImageReader(QString::fromStdString(file.string()), "png").size();
}

class SnapshotDriverApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& made : {home, data, runtime}) std::filesystem::create_directories(made);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        environment = testing::applicationEnvironment(home, runtime, data, "info", {{"QT_QPA_PLATFORM", "offscreen"}});
        auto demo = testing::CLIProcess::run({"demo-db", data.string(), "--weeks", "2"}, environment);
        ASSERT_EQ(demo.status, 0) << demo.err;
    }

    testing::TemporaryDirectory folder;
    const std::filesystem::path home = folder / "home", data = folder / "data", runtime = folder / "run";
    std::map<std::string, std::string> environment;
};

TEST_F(SnapshotDriverApplicationTest, AMenuOnlyRunWritesTheDarkMenuBarAtTwiceAndStaysOpen) {
    const std::filesystem::path only = folder / "only";
    const std::filesystem::path menuLog = folder / "menu.log";
    testing::ApplicationProcess app(MORROWLAKE_APP_PATH, environment, menuLog,
                                    {"--snapshot-settings", "--snapshot", only.string(), "--snapshot-menu-only"});
    for (int turn = 0; turn < 600 && !std::filesystem::exists(only / "menubar-dark.png"); ++turn)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(std::filesystem::exists(only / "menubar-dark.png")) << slurp(menuLog);
    const QSize size = pngSize(only / "menubar-dark.png");
    EXPECT_EQ(size.width(), 720);
    EXPECT_GT(size.height(), 400);
    EXPECT_EQ(size.height() % 2, 0);
    // A moment for a quit that should not come.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(app.running());
    EXPECT_FALSE(std::filesystem::exists(only / "menubar-light.png"));
    EXPECT_EQ(slurp(menuLog).find("Snapshots written to"), std::string::npos);
    app.terminate();
    EXPECT_EQ(app.wait(), 0) << slurp(menuLog);
}

}  // namespace
}  // namespace morrowlake

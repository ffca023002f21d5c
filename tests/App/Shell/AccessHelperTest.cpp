#include "App/Shell/AccessHelper.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

void makeFile(const std::filesystem::path& path, mode_t mode) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
}

TEST(AccessHelperTest, PrefersTheToolBesideTheApplicationThenTheBuildTree) {
    testing::TemporaryDirectory folder;
    auto executable = folder / "App/morrowlake";
    makeFile(executable, 0700);
    auto buildTree = folder / "CLI/morrowlake-cli";
    auto beside = folder / "App/morrowlake-cli";

    makeFile(buildTree, 0700);
    EXPECT_EQ(AccessHelper::path(executable), buildTree.string());
    makeFile(beside, 0600);
    EXPECT_EQ(AccessHelper::path(executable), buildTree.string()) << "a tool that is not executable is skipped";
    ::chmod(beside.c_str(), 0700);
    EXPECT_EQ(AccessHelper::path(executable), beside.string());
}

TEST(AccessHelperTest, TheRunningTestIsNoBundle) {
    EXPECT_EQ(AccessHelper::runningExecutable().filename(), std::filesystem::read_symlink("/proc/self/exe").filename());
    EXPECT_FALSE(AccessHelper::isBundled());
}

TEST(AccessHelperTest, VersionTexts) {
    EXPECT_EQ(AppVersion::display("", std::string("7")), "0.1.0 (7)");
    EXPECT_EQ(AppVersion::display("1.0", std::string("")), "1.0");
    EXPECT_EQ(AppVersion::display("1.4.2", std::string("57")), "1.4.2 (57)");
    EXPECT_EQ(AppVersion::display("1.4.2", std::nullopt), "1.4.2");
    EXPECT_FALSE(AppVersion::shortVersion().empty());
}

}  // namespace
}  // namespace morrowlake

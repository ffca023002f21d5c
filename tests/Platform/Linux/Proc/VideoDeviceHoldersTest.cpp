#include "Platform/Linux/Proc/VideoDeviceHolders.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

using namespace morrowlake::platform::proc;
using morrowlake::testing::TemporaryDirectory;
using morrowlake::testing::writeFile;

TEST(VideoDeviceHoldersTest, FindsProcessesWithADescriptorOnAVideoDevice) {
    TemporaryDirectory root;
    auto descriptor = [&](const std::string& pid, const std::string& fd, const std::string& target) {
        std::filesystem::create_directories(root / pid / "fd");
        std::filesystem::create_symlink(target, root / pid / "fd" / fd);
    };
    descriptor("310", "0", "/dev/null");
    descriptor("310", "27", "/dev/video0");
    descriptor("42", "5", "/dev/video12");
    descriptor("77", "3", "/dev/videoX");       // not a numbered device
    descriptor("78", "3", "/dev/video");
    descriptor("79", "3", "socket:[1234]");
    descriptor("self", "9", "/dev/video0");      // not a process id
    std::filesystem::create_directories(root / "80");  // another user's process: no fd folder readable
    writeFile(root / "uptime", "1 2\n");

    EXPECT_EQ(videoDeviceHolders(root.path()), (std::vector<int32_t>{42, 310}));
    EXPECT_TRUE(anyVideoDeviceHeld(root.path()));

    TemporaryDirectory idle;
    std::filesystem::create_directories(idle / "5" / "fd");
    std::filesystem::create_symlink("/dev/snd/pcmC0D0c", idle / "5" / "fd" / "4");
    EXPECT_TRUE(videoDeviceHolders(idle.path()).empty());
    EXPECT_FALSE(anyVideoDeviceHeld(idle.path()));
}

TEST(VideoDeviceHoldersTest, AVideoDeviceIsANumberedVideoNode) {
    TemporaryDirectory dev;
    for (const char* name : {"null", "video", "videoX", "snd"}) writeFile(dev / name, "");
    EXPECT_FALSE(anyVideoDevice(dev.path()));
    EXPECT_FALSE(anyVideoDevice(dev / "missing"));
    writeFile(dev / "video3", "");
    EXPECT_TRUE(anyVideoDevice(dev.path()));
}

#include "Platform/Linux/Mounts/MountInfo.hpp"

#include <gtest/gtest.h>

using morrowlake::platform::mounts::MountInfoEntry;
using morrowlake::platform::mounts::parseMountInfo;
using morrowlake::platform::mounts::readMountInfo;

TEST(MountInfoTest, ParsesPointTypeAndSourcePastOptionalFields) {
    const std::string text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "35 22 0:31 / /home/me/remote rw,nosuid master:7 shared:9 - fuse.sshfs me@host:/srv rw,user_id=1000\n"
        "36 22 0:32 / /media/me/My\\040Disk rw - vfat /dev/sdb1 rw\n"
        "37 22 0:33 / /mnt/share rw - nfs4 server:/export rw\n"
        "garbage line\n"
        "\n"
        "38 22 0:34 / /broken rw shared:1\n";
    const std::vector<MountInfoEntry> expected{
        {"/", "ext4", "/dev/sda1"},
        {"/home/me/remote", "fuse.sshfs", "me@host:/srv"},
        {"/media/me/My Disk", "vfat", "/dev/sdb1"},
        {"/mnt/share", "nfs4", "server:/export"},
    };
    EXPECT_EQ(parseMountInfo(text), expected);
}

TEST(MountInfoTest, ReadsTheProcessTable) {
    auto entries = readMountInfo();
    ASSERT_TRUE(entries);
    bool hasRoot = false;
    for (const MountInfoEntry& entry : *entries) hasRoot = hasRoot || entry.mountPoint == "/";
    EXPECT_TRUE(hasRoot);
    EXPECT_FALSE(readMountInfo("/nonexistent/mountinfo"));
}

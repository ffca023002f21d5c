#include "Core/Places/MountTable.hpp"

#include <gtest/gtest.h>

using namespace morrowlake;

TEST(MountTableTest, ThePathsMountIsTheInnermostOne) {
    MountTable table({{"/", "ext4"}, {"/home", "nfs4"}, {"/home/me/box", "fuse.sshfs"}, {"/mnt/disk/", "ext4"}}, "/home/me/");
    EXPECT_EQ(table.mountOf("/home/me/box/x")->mountPoint, "/home/me/box");
    EXPECT_EQ(table.mountOf("/home/me/boxes")->mountPoint, "/home");
    EXPECT_EQ(table.mountOf("/mnt/disk")->mountPoint, "/mnt/disk");
    EXPECT_EQ(table.mountOf("/etc")->mountPoint, "/");
    EXPECT_EQ(table.mountOf("relative"), nullptr);
    EXPECT_TRUE(table.isMounted("/mnt/disk"));
    EXPECT_FALSE(table.isMounted("/mnt"));
    EXPECT_EQ(table.home(), "/home/me");
}

TEST(MountTableTest, RemoteTypesAreNetworkAndFuseFileSystems) {
    for (const char* type : {"nfs", "nfs4", "cifs", "smb3", "9p", "fuse.sshfs", "fuse.rclone"}) EXPECT_TRUE(MountTable::isRemoteType(type)) << type;
    for (const char* type : {"ext4", "btrfs", "tmpfs", "vfat", "fuseblk", "overlay", "smbfs-local"}) EXPECT_FALSE(MountTable::isRemoteType(type)) << type;
}

TEST(MountTableTest, RemoteFoldersAreProbedOnlyBelowAWatchedRootOnThem) {
    MountTable table({{"/", "ext4"}, {"/net/share", "nfs4"}}, "/home/me");
    EXPECT_TRUE(table.mayProbe("/home/me/x", std::nullopt));
    EXPECT_FALSE(table.mayProbe("/net/share/proj", std::nullopt));
    EXPECT_FALSE(table.mayProbe("/net/share/proj", std::string("/")));
    EXPECT_TRUE(table.mayProbe("/net/share/proj", std::string("/net/share")));
    EXPECT_TRUE(table.mayProbe("/net/share/proj/a", std::string("/net/share/proj")));
    EXPECT_FALSE(table.mayProbe("/net/share", std::string("/net/share/proj")));
    EXPECT_FALSE(table.mayProbe("relative/x", std::nullopt));
}

TEST(MountTableTest, RootlessWalksStopAtHomeElseAtTheMountPoint) {
    MountTable table({{"/", "ext4"}, {"/home", "ext4"}, {"/media/me/stick", "vfat"}}, "/home/me");
    EXPECT_EQ(table.rootlessTop("/home/me/docs/a.txt"), "/home/me");
    EXPECT_EQ(table.rootlessTop("/home/me"), "/home/me");
    EXPECT_EQ(table.rootlessTop("/home/meg/a.txt"), "/home");
    EXPECT_EQ(table.rootlessTop("/media/me/stick/a"), "/media/me/stick");
    EXPECT_EQ(table.rootlessTop("/etc/hosts"), "/");
    EXPECT_EQ(MountTable({}, "").rootlessTop("/x"), "/");
}

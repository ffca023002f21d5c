#include "Core/Foundation/InstanceLease.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::fileMode;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

LeaseError leaseErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const LeaseError& error) {
        return error;
    }
    ADD_FAILURE() << "no LeaseError";
    return LeaseError::unavailable(0);
}

std::string pidLine(pid_t pid) { return std::to_string(pid) + "\n"; }

TEST(InstanceLeaseTest, ErrorTexts) {
    EXPECT_STREQ(LeaseError::alreadyRunning(42).what(), "Morrowlake is already running for this data folder.");
    EXPECT_STREQ(LeaseError::alreadyRunning(std::nullopt).what(), "Morrowlake is already running for this data folder.");
    EXPECT_STREQ(LeaseError::unavailable(EROFS).what(),
                 "Morrowlake cannot keep your history in its data folder: the folder is on a read-only disk. Choose a "
                 "writable folder or mount the disk read-write, then start Morrowlake again. (Read-only file system, "
                 "error 30)");
    EXPECT_EQ(std::string(LeaseError::unavailable(EACCES).what()).rfind("Morrowlake cannot keep your history in its "
                                                                      "data folder: you may not write to it.", 0),
              0u);
    EXPECT_STREQ(LeaseError::unavailable(EBADF).what(),
                 ("Could not lock the data folder. (" + std::string(std::strerror(EBADF)) + ", error " +
                  std::to_string(EBADF) + ")").c_str());
    EXPECT_EQ(LeaseError::alreadyRunning(42).pid(), 42);
    EXPECT_EQ(LeaseError::unavailable(13).kind(), LeaseError::Kind::unavailable);
    EXPECT_EQ(LeaseError::unavailable(13).errorNumber(), 13);
}

TEST(InstanceLeaseTest, TakesTheLeaseAndWritesItsPid) {
    TemporaryDirectory dir;
    InstanceLease lease(dir.path());
    EXPECT_TRUE(lease.isHeld());
    EXPECT_EQ(lease.lockFileURL(), dir / "instance.lock");
    EXPECT_EQ(readFile(dir / "instance.lock"), pidLine(::getpid()));
    EXPECT_EQ(fileMode(dir / "instance.lock"), 0600u);
}

TEST(InstanceLeaseTest, OldContentsAreReplacedOnlyOnceTheLockIsHeld) {
    TemporaryDirectory dir;
    writeFile(dir / "instance.lock", "999999999 and a long tail of text\n");
    fs::permissions(dir / "instance.lock", fs::perms(0644));
    InstanceLease lease(dir.path());
    EXPECT_EQ(readFile(dir / "instance.lock"), pidLine(::getpid()));
    EXPECT_EQ(fileMode(dir / "instance.lock"), 0600u);
}

TEST(InstanceLeaseTest, TwoProcessesContend) {
    TemporaryDirectory dir;
    int ready[2], finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(finish[1]);
        int status = 0;
        try {
            InstanceLease lease(dir.path());
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1) status = 3;
            ssize_t ignored = ::read(finish[0], &byte, 1);  // until the parent closes its end
            (void)ignored;
        } catch (...) {
            status = 2;
        }
        ::_exit(status);
    }
    ::close(ready[1]);
    ::close(finish[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child could not take the lease";

    LeaseError error = leaseErrorOf([&] { InstanceLease second(dir.path()); });
    EXPECT_EQ(error.kind(), LeaseError::Kind::alreadyRunning);
    EXPECT_EQ(error.pid(), child);
    EXPECT_STREQ(error.what(), "Morrowlake is already running for this data folder.");
    // The loser did not wipe the holder's pid.
    EXPECT_EQ(readFile(dir / "instance.lock"), pidLine(child));

    ::close(finish[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(ready[0]);

    InstanceLease lease(dir.path());
    EXPECT_EQ(readFile(dir / "instance.lock"), pidLine(::getpid()));
}

TEST(InstanceLeaseTest, AKilledHolderLeavesTheLeaseFree) {
    TemporaryDirectory dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        try {
            InstanceLease lease(dir.path());
            char byte = 'r';
            if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
            for (;;) ::pause();
        } catch (...) {
            ::_exit(2);
        }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(leaseErrorOf([&] { InstanceLease second(dir.path()); }).pid(), child);
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    InstanceLease lease(dir.path());
    EXPECT_TRUE(lease.isHeld());
}

TEST(InstanceLeaseTest, ASecondLeaseInTheSameProcessIsRefused) {
    TemporaryDirectory dir;
    InstanceLease first(dir.path());
    LeaseError error = leaseErrorOf([&] { InstanceLease second(dir.path()); });
    EXPECT_EQ(error.kind(), LeaseError::Kind::alreadyRunning);
    EXPECT_EQ(error.pid(), ::getpid());

    first.release();
    EXPECT_FALSE(first.isHeld());
    first.release();  // idempotent
    InstanceLease third(dir.path());
    EXPECT_TRUE(third.isHeld());
}

TEST(InstanceLeaseTest, AHolderFileWithoutANumberGivesNoPid) {
    TemporaryDirectory dir;
    InstanceLease first(dir.path());
    // Rewrite the holder's file through another descriptor (the lock stays).
    int fd = ::open((dir / "instance.lock").c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "none\n", 5), 5);
    ::close(fd);
    LeaseError error = leaseErrorOf([&] { InstanceLease second(dir.path()); });
    EXPECT_EQ(error.kind(), LeaseError::Kind::alreadyRunning);
    EXPECT_EQ(error.pid(), std::nullopt);

    fd = ::open((dir / "instance.lock").c_str(), O_WRONLY | O_TRUNC);
    ::close(fd);
    EXPECT_EQ(leaseErrorOf([&] { InstanceLease second(dir.path()); }).pid(), std::nullopt);
}

TEST(InstanceLeaseTest, MovesKeepTheLock) {
    TemporaryDirectory dir;
    InstanceLease first(dir.path());
    InstanceLease moved(std::move(first));
    EXPECT_FALSE(first.isHeld());
    EXPECT_TRUE(moved.isHeld());
    EXPECT_EQ(leaseErrorOf([&] { InstanceLease again(dir.path()); }).kind(), LeaseError::Kind::alreadyRunning);
    {
        InstanceLease sink = std::move(moved);
    }
    InstanceLease again(dir.path());
    EXPECT_TRUE(again.isHeld());
}

TEST(InstanceLeaseTest, OtherFailuresAreUnavailable) {
    TemporaryDirectory dir;
    LeaseError missing = leaseErrorOf([&] { InstanceLease lease(dir / "missing"); });
    EXPECT_EQ(missing.kind(), LeaseError::Kind::unavailable);
    EXPECT_EQ(missing.errorNumber(), ENOENT);
    EXPECT_STREQ(missing.what(), LeaseError::unavailable(ENOENT).what());
    EXPECT_NE(std::string(missing.what()).find("the folder is missing"), std::string::npos);

    // A symbolic link in place of the lock file is not followed.
    fs::create_directory(dir / "linked");
    writeFile(dir / "elsewhere", "");
    fs::create_symlink(dir / "elsewhere", dir / "linked" / "instance.lock");
    LeaseError link = leaseErrorOf([&] { InstanceLease lease(dir / "linked"); });
    EXPECT_EQ(link.kind(), LeaseError::Kind::unavailable);
    EXPECT_EQ(link.errorNumber(), ELOOP);
    EXPECT_EQ(readFile(dir / "elsewhere"), "");
}

TEST(InstanceLeaseTest, PerUserFolderName) {
    EXPECT_EQ(InstanceLease::perUserFolder(), fs::path("/tmp/com.morrowlake.instances-" + std::to_string(::getuid())));
}

TEST(InstanceLeaseTest, ApplicationLeaseBelowARoot) {
    TemporaryDirectory dir;
    InstanceLease lease = InstanceLease::application("com.morrowlake.app", dir.path());
    fs::path folder = dir / "morrowlake-instances" / "com.morrowlake.app";
    EXPECT_EQ(lease.lockFileURL(), folder / "instance.lock");
    EXPECT_EQ(readFile(folder / "instance.lock"), pidLine(::getpid()));
    EXPECT_EQ(fileMode(folder), 0700u);
    EXPECT_EQ(fileMode(dir / "morrowlake-instances"), 0700u);
    EXPECT_EQ(fileMode(folder / "instance.lock"), 0600u);
    EXPECT_EQ(leaseErrorOf([&] { InstanceLease::application("com.morrowlake.app", dir.path()); }).pid(), ::getpid());
    // Another identifier is another lease.
    InstanceLease other = InstanceLease::application("com.morrowlake.app.dev", dir.path());
    EXPECT_TRUE(other.isHeld());
}

TEST(InstanceLeaseTest, BadIdentifiers) {
    TemporaryDirectory dir;
    for (const std::string& identifier : std::vector<std::string>{"a/b", "/abs", "..", ".", "", std::string("a\0b", 3)}) {
        LeaseError error = leaseErrorOf([&] { InstanceLease::application(identifier, dir.path()); });
        EXPECT_EQ(error.kind(), LeaseError::Kind::unavailable) << identifier;
        EXPECT_EQ(error.errorNumber(), EINVAL) << identifier;
        error = leaseErrorOf([&] { InstanceLease::application(identifier, std::nullopt, dir / "per-user"); });
        EXPECT_EQ(error.errorNumber(), EINVAL) << identifier;
    }
    EXPECT_FALSE(fs::exists(dir / "morrowlake-instances"));
    EXPECT_FALSE(fs::exists(dir / "per-user"));
    // Dots inside a name are fine.
    EXPECT_TRUE(InstanceLease::application("...", dir.path()).isHeld());
    EXPECT_TRUE(InstanceLease::application(".hidden", dir.path()).isHeld());
}

TEST(InstanceLeaseTest, PerUserFolderIsCreatedOwnerOnly) {
    TemporaryDirectory dir;
    fs::path perUser = dir / "com.morrowlake.instances-test";
    InstanceLease lease = InstanceLease::application("com.morrowlake.app", std::nullopt, perUser);
    EXPECT_EQ(fileMode(perUser), 0700u);
    EXPECT_EQ(lease.lockFileURL(), perUser / "morrowlake-instances" / "com.morrowlake.app" / "instance.lock");
    lease.release();
    // An existing good folder is used as it is.
    EXPECT_TRUE(InstanceLease::application("com.morrowlake.app", std::nullopt, perUser).isHeld());
}

TEST(InstanceLeaseTest, PerUserFolderChecks) {
    TemporaryDirectory dir;
    auto refused = [&](const fs::path& perUser) {
        return leaseErrorOf([&] { InstanceLease::application("com.morrowlake.app", std::nullopt, perUser); });
    };

    fs::path open = dir / "world-writable";
    fs::create_directory(open);
    fs::permissions(open, fs::perms(0777));
    EXPECT_EQ(refused(open).kind(), LeaseError::Kind::unavailable);
    EXPECT_EQ(refused(open).errorNumber(), EACCES);
    EXPECT_FALSE(fs::exists(open / "morrowlake-instances"));

    fs::path sticky = dir / "sticky";
    fs::create_directory(sticky);
    ::chmod(sticky.c_str(), 01777);
    EXPECT_EQ(refused(sticky).errorNumber(), EACCES);

    fs::path groupReadable = dir / "group-readable";
    fs::create_directory(groupReadable);
    fs::permissions(groupReadable, fs::perms(0750));
    EXPECT_EQ(refused(groupReadable).errorNumber(), EACCES);

    fs::path good = dir / "good";
    fs::create_directory(good);
    fs::permissions(good, fs::perms(0700));
    fs::path link = dir / "link";
    fs::create_directory_symlink(good, link);
    EXPECT_EQ(refused(link).errorNumber(), EACCES);
    EXPECT_FALSE(fs::exists(good / "morrowlake-instances"));

    fs::path dangling = dir / "dangling";
    fs::create_directory_symlink(dir / "nothing-here", dangling);
    EXPECT_EQ(refused(dangling).errorNumber(), EACCES);
    EXPECT_FALSE(fs::exists(dir / "nothing-here"));

    fs::path file = dir / "file";
    writeFile(file, "");
    fs::permissions(file, fs::perms(0600));
    EXPECT_EQ(refused(file).errorNumber(), EACCES);

    if (::geteuid() == 0) {
        fs::path foreign = dir / "foreign";
        fs::create_directory(foreign);
        fs::permissions(foreign, fs::perms(0700));
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_EQ(refused(foreign).errorNumber(), EACCES);
    }

    EXPECT_EQ(refused(dir / "missing-parent" / "per-user").errorNumber(), ENOENT);
}

}  // namespace
}  // namespace morrowlake

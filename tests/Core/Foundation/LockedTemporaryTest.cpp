#include "Core/Foundation/LockedTemporary.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "Core/Foundation/FileError.hpp"
#include "Support/DatabaseTestSupport.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::folderEntries;
using testing::TemporaryDirectory;
using testing::writeFile;
using Shape = LockedTemporary::Shape;

TEST(LockedTemporaryTest, CreatesAnOwnerOnlyFileThatStaysWhenTheLockGoes) {
    TemporaryDirectory dir;
    fs::path path;
    {
        LockedTemporary temporary =
            LockedTemporary::create((dir / ".a.json.tmp-XXXXXX").string(), dir / "a.json", "Could not create");
        path = temporary.path();
        EXPECT_EQ(path.parent_path(), dir.path());
        EXPECT_EQ(path.filename().string().size(), std::string(".a.json.tmp-XXXXXX").size());
        EXPECT_EQ(testing::fileMode(path), 0600u);
        EXPECT_EQ(::write(temporary.fd(), "x", 1), 1);
        EXPECT_EQ(temporary.closeFile(), 0);
        EXPECT_EQ(temporary.fd(), -1);
        // Closing the file keeps the lock: the temporary is still being written.
        LockedTemporary::removeStale(dir / "a.json", Shape::atomicWrite);
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_TRUE(fs::exists(path));
    LockedTemporary::removeStale(dir / "a.json", Shape::atomicWrite);
    EXPECT_FALSE(fs::exists(path));

    try {
        LockedTemporary::create((dir / "missing" / "x.tmp-XXXXXX").string(), dir / "missing" / "x",
                                "Could not create a temporary file for");
        ADD_FAILURE() << "created in a missing folder";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), dir / "missing" / "x");
    }
}

TEST(LockedTemporaryTest, RemovesOnlyTheStaleTemporariesOfItsShapeAndTarget) {
    struct Case {
        const char* name;
        Shape shape;
        bool removed;
    };
    const Case cases[] = {
        {".settings.json.tmp-AbC123", Shape::atomicWrite, true},
        {".settings.json.tmp-000000", Shape::atomicWrite, true},
        {".settings.json.tmp-AbC12", Shape::atomicWrite, false},
        {".settings.json.tmp-AbC1234", Shape::atomicWrite, false},
        {".settings.json.tmp-AbC-12", Shape::atomicWrite, false},
        {".settings.json.tmp-AbC123-journal", Shape::atomicWrite, false},
        {"settings.json.tmp-AbC123", Shape::atomicWrite, false},
        {".other.json.tmp-AbC123", Shape::atomicWrite, false},
        {".settings.json.tmp-", Shape::atomicWrite, false},
        {"settings.json", Shape::atomicWrite, false},
        {"morrowlake.sqlite.export-Qx9Zt1", Shape::encryptedExport, true},
        {"morrowlake.sqlite.export-Qx9Zt1-journal", Shape::encryptedExport, true},
        {"morrowlake.sqlite.export-Orphan-journal", Shape::encryptedExport, true},
        {"morrowlake.sqlite.export-Qx9Zt1-wal", Shape::encryptedExport, false},
        {"morrowlake.sqlite.export-Qx9Zt", Shape::encryptedExport, false},
        {"morrowlake.sqlite.export-Qx9Zt1.bak", Shape::encryptedExport, false},
        {"morrowlake.sqlite.pre-migration.export-Qx9Zt1", Shape::encryptedExport, false},
        {"other.sqlite.export-Qx9Zt1", Shape::encryptedExport, false},
        {".morrowlake.sqlite.tmp-Qx9Zt1", Shape::encryptedExport, false},
        {"morrowlake.sqlite", Shape::encryptedExport, false},
        {"morrowlake.sqlite-wal", Shape::encryptedExport, false},
    };
    TemporaryDirectory dir;
    for (const Case& c : cases) writeFile(dir / c.name, "left over");
    // Things of the right shape that are no plain file of ours stay too.
    fs::create_directory(dir / ".settings.json.tmp-Folder");
    fs::create_symlink(dir / "settings.json", dir / ".settings.json.tmp-Linked");
    fs::create_symlink(dir / "nowhere", dir / "morrowlake.sqlite.export-Dangle");

    LockedTemporary::removeStale(dir / "settings.json", Shape::atomicWrite);
    LockedTemporary::removeStale(dir / "morrowlake.sqlite", Shape::encryptedExport);

    std::set<std::string> expected{".settings.json.tmp-Folder", ".settings.json.tmp-Linked",
                                   "morrowlake.sqlite.export-Dangle"};
    for (const Case& c : cases) {
        if (!c.removed) expected.insert(c.name);
    }
    EXPECT_EQ(folderEntries(dir.path()), expected);
    EXPECT_TRUE(fs::exists(dir / "settings.json"));
}

TEST(LockedTemporaryTest, AnExportStillBeingWrittenKeepsItsJournal) {
    TemporaryDirectory dir;
    const fs::path target = dir / "morrowlake.sqlite";
    LockedTemporary live = LockedTemporary::create(target.string() + ".export-XXXXXX", target, "Could not create");
    writeFile(live.path().string() + "-journal", "journal");
    LockedTemporary::removeStale(target, Shape::encryptedExport);
    EXPECT_EQ(folderEntries(dir.path()), (std::set<std::string>{live.path().filename().string(),
                                                                live.path().filename().string() + "-journal"}));
}

TEST(LockedTemporaryTest, ATemporaryHeldByAnotherProcessIsNotRemovedUntilItDies) {
    TemporaryDirectory dir;
    const fs::path target = dir / "trackers.json";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        LockedTemporary held = LockedTemporary::create((dir / ".trackers.json.tmp-XXXXXX").string(), target, "x");
        char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
        ::pause();  // killed here, holding the temporary
        ::_exit(3);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);

    LockedTemporary::removeStale(target, Shape::atomicWrite);
    EXPECT_EQ(folderEntries(dir.path()).size(), 1u);

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    LockedTemporary::removeStale(target, Shape::atomicWrite);
    EXPECT_TRUE(folderEntries(dir.path()).empty());
}

}  // namespace
}  // namespace morrowlake

#include "Core/Foundation/AtomicFile.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "Core/Foundation/FileError.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::fileMode;
using testing::readFile;
using testing::TemporaryDirectory;
using testing::writeFile;

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTest, WritesANewFileOwnerOnly) {
    TemporaryDirectory dir;
    AtomicFile::write(dir / "settings.json", "{\"a\":1}");
    EXPECT_EQ(readFile(dir / "settings.json"), "{\"a\":1}");
    EXPECT_EQ(fileMode(dir / "settings.json"), 0600u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.json"});
}

TEST(AtomicFileTest, ReplacesAnExistingFileAndItsMode) {
    TemporaryDirectory dir;
    writeFile(dir / "trackers.json", "old contents that are longer");
    fs::permissions(dir / "trackers.json", fs::perms(0644));
    AtomicFile::write(dir / "trackers.json", "new");
    EXPECT_EQ(readFile(dir / "trackers.json"), "new");
    EXPECT_EQ(fileMode(dir / "trackers.json"), 0600u);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"trackers.json"});

    AtomicFile::write(dir / "trackers.json", "");
    EXPECT_EQ(readFile(dir / "trackers.json"), "");
}

TEST(AtomicFileTest, TakesAnotherModeWhenAsked) {
    TemporaryDirectory dir;
    AtomicFile::write(dir / "hook.sh", "#!/bin/sh\n", 0700);
    EXPECT_EQ(fileMode(dir / "hook.sh"), 0700u);
}

TEST(AtomicFileTest, ModeIsSetBeforeAnyByteIsWritten) {
    TemporaryDirectory dir;
    unsigned modeSeen = 0;
    std::string sizeSeen = "unset";
    AtomicFile::faultHookForTesting() = [&](AtomicFile::Step step) {
        if (step != AtomicFile::Step::temporaryCreated) return;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            modeSeen = fileMode(entry.path());
            sizeSeen = std::to_string(fs::file_size(entry.path()));
        }
    };
    AtomicFile::write(dir / "x.json", "secret", 0600);
    AtomicFile::faultHookForTesting() = nullptr;
    EXPECT_EQ(modeSeen, 0600u);
    EXPECT_EQ(sizeSeen, "0");
}

TEST(AtomicFileTest, AFailureLeavesNoTemporaryFile) {
    TemporaryDirectory dir;
    try {
        AtomicFile::write(dir / "missing" / "x.json", "data");
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
        EXPECT_EQ(error.path(), dir / "missing" / "x.json");
    }
    // Renaming over a folder fails after the temporary file was written: it is removed.
    fs::create_directory(dir / "folder");
    writeFile(dir / "folder" / "inside", "");
    EXPECT_THROW(AtomicFile::write(dir / "folder", "data"), FileError);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"folder"});
}

// A child process replaces the file and is killed at `step`; the file then holds exactly the
// old or exactly the new contents.
std::string contentsAfterCrashAt(AtomicFile::Step step, const fs::path& file) {
    pid_t child = ::fork();
    if (child == 0) {
        AtomicFile::faultHookForTesting() = [step](AtomicFile::Step reached) {
            if (reached == step) ::raise(SIGKILL);
        };
        try {
            AtomicFile::write(file, "NEW CONTENTS\n");
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child was not killed at the step";
    return readFile(file);
}

TEST(AtomicFileTest, ACrashBetweenStepsLeavesTheOldOrTheNewFile) {
    struct Case {
        AtomicFile::Step step;
        const char* expected;
    };
    const Case cases[] = {
        {AtomicFile::Step::temporaryCreated, "OLD CONTENTS, A LITTLE LONGER\n"},
        {AtomicFile::Step::temporaryWritten, "OLD CONTENTS, A LITTLE LONGER\n"},
        {AtomicFile::Step::renamed, "NEW CONTENTS\n"},
    };
    for (const Case& c : cases) {
        TemporaryDirectory dir;
        fs::path file = dir / "settings.json";
        writeFile(file, "OLD CONTENTS, A LITTLE LONGER\n");
        fs::permissions(file, fs::perms(0600));
        EXPECT_EQ(contentsAfterCrashAt(c.step, file), c.expected) << static_cast<int>(c.step);
        EXPECT_EQ(fileMode(file), 0600u);
        // Whatever the crash left behind, the next write succeeds, wins and removes it.
        AtomicFile::write(file, "AFTER\n");
        EXPECT_EQ(readFile(file), "AFTER\n");
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.json"});
    }
}

TEST(AtomicFileTest, ACrashBeforeTheRenameLeavesNoFileWhenThereWasNone) {
    TemporaryDirectory dir;
    fs::path file = dir / "new.json";
    pid_t child = ::fork();
    if (child == 0) {
        AtomicFile::faultHookForTesting() = [](AtomicFile::Step reached) {
            if (reached == AtomicFile::Step::temporaryWritten) ::raise(SIGKILL);
        };
        AtomicFile::write(file, "NEW");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(fs::exists(file));
    // A write of another file leaves that leftover alone.
    AtomicFile::write(dir / "other.json", "{}");
    EXPECT_EQ(entries(dir.path()).size(), 2u);
    AtomicFile::write(file, "NEW");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"new.json", "other.json"}));
}

TEST(AtomicFileTest, ATemporaryBeingWrittenIsNotTakenForALeftover) {
    TemporaryDirectory dir;
    fs::path file = dir / "settings.json";
    // Another writer of the same file is between its steps while this one writes.
    std::vector<std::string> seen;
    bool nested = false;
    AtomicFile::faultHookForTesting() = [&](AtomicFile::Step step) {
        if (step != AtomicFile::Step::temporaryWritten || nested) return;
        nested = true;
        AtomicFile::write(file, "INNER");
        seen = entries(dir.path());
    };
    AtomicFile::write(file, "OUTER");
    AtomicFile::faultHookForTesting() = nullptr;
    ASSERT_EQ(seen.size(), 2u);  // the inner write kept the outer one's temporary
    EXPECT_EQ(readFile(file), "OUTER");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"settings.json"});
}

}  // namespace
}  // namespace morrowlake

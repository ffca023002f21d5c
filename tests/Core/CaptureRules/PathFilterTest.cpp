#include "Core/CaptureRules/PathFilter.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "Core/Foundation/ResolvedPath.hpp"
#include "Core/Settings/Settings.hpp"
#include "Core/CaptureRules/ThrowawayMarker.hpp"
#include "Support/NonTemporaryDirectory.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

}  // namespace

void PrintTo(const PathFilter::Decision& decision, std::ostream* out) {
    if (decision.isIgnored()) *out << "ignore";
    else *out << "count(" << decision.path << (decision.named ? ", named)" : ", unnamed)");
}

namespace {

class PathFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<testing::NonTemporaryDirectory>();
        base = ResolvedPath::real(folder->path().string());
    }

    std::unique_ptr<testing::NonTemporaryDirectory> folder;
    std::string base;
};

TEST_F(PathFilterTest, FixtureTree) {
    // <base>/build/project is the root: a root inside a folder named "build" is still watched.
    const std::string root = base + "/build/project";
    fs::create_directories(root + "/src");
    fs::create_directories(root + "/scratch/out");
    fs::create_directories(root + "/profile/Default");
    testing::writeFile(root + "/scratch/" + ThrowawayMarker::fileName, "");
    testing::writeFile(root + "/profile/Local State", "{}");
    const std::string plain = base + "/plain";
    fs::create_directories(plain + "/scratchpad");

    IgnoreClasses classes{{root + "/generated", "~/Private/"}, {".git", "node_modules", "build"}, {".DS_Store", "4913"}};
    PathFilter filter(classes, {root + "/", plain}, base + "/home", std::vector<std::string>{plain + "/scratchpad"},
                      ThrowawayDirectories::live());

    const auto counted = [](const std::string& path) { return PathFilter::Decision::counted(path, true); };
    const auto ignored = PathFilter::Decision::ignored();
    const struct {
        std::string path;
        bool isDirectory;
        PathFilter::Decision expected;
    } cases[] = {
        {root + "/src/main.cpp", false, counted(root + "/src/main.cpp")},
        {root + "/src/", true, counted(root + "/src")},
        {root, true, counted(root)},
        {root + "/.git/config", false, ignored},
        {root + "/.git", true, ignored},
        {root + "/a/node_modules/b/index.js", false, ignored},
        {root + "/build", true, ignored},
        {root + "/build", false, counted(root + "/build")},  // a file named like a folder class
        {root + "/src/.DS_Store", false, ignored},
        {root + "/4913", true, counted(root + "/4913")},       // a folder named like a file class
        {root + "/generated", true, ignored},
        {root + "/generated/x.c", false, ignored},
        {root + "/generated2/x.c", false, counted(root + "/generated2/x.c")},
        {base + "/home/Private/diary.txt", false, ignored},  // under no root: class paths still apply
        {root + "/scratch/out/log.txt", false, ignored},
        {root + "/scratch", true, ignored},
        {root + "/profile/Default/Cookies", false, ignored},
        {plain + "/scratchpad/x", false, ignored},
        {plain + "/scratchpad2/x", false, counted(plain + "/scratchpad2/x")},
        {plain + "/x/build/y", false, ignored},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter.decision(c.path, c.isDirectory), c.expected) << c.path << (c.isDirectory ? " (dir)" : "");
    }
}

TEST_F(PathFilterTest, FoldersIgnoredWholeByTheFixedRules) {
    const std::string root = base + "/build/project";
    fs::create_directories(root + "/scratch");
    testing::writeFile(root + "/scratch/" + ThrowawayMarker::fileName, "");
    IgnoreClasses classes{{root + "/generated"}, {".git", "node_modules", "build"}, {"4913"}};
    PathFilter filter(classes, {root}, base + "/home", std::vector<std::string>{root + "/cache"},
                      ThrowawayDirectories::live());
    const struct {
        std::string directory;
        bool whole;
    } cases[] = {
        {root, false},  // a root inside a folder named "build"
        {root + "/src", false},
        {root + "/node_modules", true},
        {root + "/a/node_modules/b", true},
        {root + "/.git/", true},
        {root + "/build", true},
        {root + "/builds", false},
        {root + "/generated", true},
        {root + "/generated/x", true},
        {root + "/cache/y", true},
        {root + "/4913", false},     // a file rule does not hide a folder
        {root + "/scratch", false},  // throwaway until its marker goes: still watched
        {base + "/home/node_modules", true},  // below no root every component counts
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter.ignoresEverythingIn(c.directory), c.whole) << c.directory;
        if (c.whole) {
            EXPECT_TRUE(filter.decision(c.directory + "/any/file.txt", false).isIgnored()) << c.directory;
        }
    }
}

TEST_F(PathFilterTest, EditorLeftoversAreIgnoredByTheDefaultFileNames) {
    const std::string root = base + "/project";
    PathFilter filter(IgnoreClasses::builtIn(), {root}, base + "/home", std::vector<std::string>{}, nullptr);
    const struct {
        const char* name;
        bool ignored;
    } cases[] = {
        {"4913", true},                      // vim's write probe
        {".notes.txt.swp", true},            // vim's swap file and its successors
        {".notes.txt.swo", true},
        {".bashrc.swp", true},
        {"notes.txt~", true},                // vim's and emacs's backup
        {"#draft.org#", true},               // emacs's auto-save
        {".#draft.org", true},               // emacs's lock
        {".goutputstream-K3QZ1B", true},     // GIO's replace-by-rename temporary
        {"config.json.tmp.48211.0", true},   // atomic-save temporaries
        {"config.json.tmp.48211.17", true},
        {"notes.txt", false},
        {"notes.swp", false},                // no leading dot: not vim's
        {".notes.txt.swz", false},
        {"~notes.txt", false},
        {"draft#", false},
        {".goutputstream-K3QZ1BX", false},
        {"plan.tmp.md", false},
        {"plan.tmp.12a.0", false},
        {"plan.tmp.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filter.decision(root + "/src/" + c.name, false).isIgnored(), c.ignored) << c.name;
        // File names never hide a folder.
        EXPECT_FALSE(filter.decision(root + "/src/" + c.name, true).isIgnored()) << c.name;
    }

    // A user's entry is its literal name as well as a pattern.
    PathFilter literal(IgnoreClasses{{}, {}, {"[draft]", "*.log"}}, {root}, base + "/home", std::vector<std::string>{},
                       nullptr);
    EXPECT_TRUE(literal.decision(root + "/[draft]", false).isIgnored());
    EXPECT_TRUE(literal.decision(root + "/d", false).isIgnored());
    EXPECT_TRUE(literal.decision(root + "/a/server.log", false).isIgnored());
    EXPECT_FALSE(literal.decision(root + "/server.log.txt", false).isIgnored());
}

TEST_F(PathFilterTest, TemporaryLocationListAbsentOrEmpty) {
    PathFilter builtIn({}, {"/"}, base + "/home", std::nullopt, nullptr);
    EXPECT_TRUE(builtIn.decision("/tmp/session/x", false).isIgnored());
    EXPECT_TRUE(builtIn.decision("/var/tmp/x", false).isIgnored());
    EXPECT_TRUE(builtIn.decision(base + "/home/.cache/thumbnails/a.png", false).isIgnored());
    EXPECT_FALSE(builtIn.decision(base + "/home/code/a.c", false).isIgnored());

    PathFilter none({}, {"/"}, base + "/home", std::vector<std::string>{}, nullptr);
    EXPECT_EQ(none.decision("/tmp/session/x", false), PathFilter::Decision::counted("/tmp/session/x", true));
}

TEST_F(PathFilterTest, TemporaryLocationsIncludeSymbolicLinks) {
    fs::create_directories(base + "/realtmp/sub");
    testing::writeFile(base + "/realtmp/sub/f", "x");
    fs::create_directory_symlink(base + "/realtmp", base + "/linktmp");
    fs::create_directory_symlink(base + "/realtmp/sub", base + "/alias");
    fs::create_directories(base + "/other");
    const std::string home = base + "/home";
    const Environment environment{{"TMPDIR", base + "/linktmp/"}, {"XDG_RUNTIME_DIR", base + "/run"}};

    const struct {
        std::string path;
        bool expected;
    } cases[] = {
        {base + "/linktmp/a", true},      // below TMPDIR as given
        {base + "/realtmp/a", true},      // below TMPDIR resolved
        {base + "/alias/f", true},        // the path itself resolves into it
        {base + "/linktmp", true},
        {base + "/realtmp2", false},
        {base + "/other/f", false},
        {base + "/run/bus", true},
        {"~/.cache/x", true},
        {"~/.cache2/x", false},
        {"~/Library/Caches", true},
        {"~/.Trash/a", true},
        {"~/.local/share/Trash/files/a", true},
        {home + "/code", false},
        {"/tmp", true},
        {"/tmp/", true},
        {"/tmpfoo", false},
        {"/private/var/folders/xy/T", true},
        {"/var/tmp/x", true},
        {"/dev/shm/x", true},
        {"relative/tmp", false},
        {"tmp", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathFilter::isTemporaryLocation(c.path, home, environment), c.expected) << c.path;
    }
    EXPECT_FALSE(PathFilter::isTemporaryLocation(base + "/linktmp/a", home, {}));
    EXPECT_FALSE(PathFilter::isTemporaryLocation(base + "/x", home, {{"TMPDIR", ""}}));
}

TEST_F(PathFilterTest, SettingsBuildTheFilterOverResolvedRoots) {
    fs::create_directories(base + "/real-root");
    fs::create_directory_symlink(base + "/real-root", base + "/root-link");
    Settings settings;
    settings.roots = {base + "/root-link", base + "/missing"};
    settings.ignoredDirectoryNames = {"vendor"};

    PathFilter filter = settings.pathFilter(std::vector<std::string>{});
    EXPECT_EQ(filter.roots(), (std::vector<std::string>{base + "/real-root", base + "/missing"}));
    EXPECT_EQ(filter.classes(), (IgnoreClasses{settings.ignoredPaths, {"vendor"}, settings.ignoredFileNames}));
    EXPECT_EQ(filter.temporaryLocations(), std::vector<std::string>{});
    ASSERT_NE(filter.throwaway(), nullptr);
    EXPECT_TRUE(filter.decision(base + "/real-root/vendor/x", false).isIgnored());

    EXPECT_EQ(settings.pathFilter(std::nullopt).temporaryLocations(), std::nullopt);
}

}  // namespace
}  // namespace morrowlake

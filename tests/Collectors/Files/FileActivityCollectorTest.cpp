#include "Collectors/Files/FileActivityCollector.hpp"

#include "Collectors/Files/FSEventsError.hpp"
#include "Collectors/Files/FSEventsSource.hpp"
#include "Collectors/Framework/CollectorsStateKeys.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Foundation/ResolvedPath.hpp"
#include "Support/FakeFileEventSource.hpp"
#include "Support/NonTemporaryDirectory.hpp"
#include "Support/AsyncTest.hpp"
#include "Support/RecordingLogSink.hpp"
#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::AsyncTest;
using testing::TemporaryDirectory;

constexpr int64_t t0 = 1'700'000'000;  // bucket 1'699'999'200
constexpr int64_t bucket0 = 1'699'999'200;
Instant instant(int64_t seconds) { return instantFromUnixSeconds(static_cast<double>(seconds)); }

using morrowlake::testing::FakeFileEventSource;

class FileActivityCollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::canonical(temp.path()).string();
        root = base + "/root";
        fs::create_directories(root);
        database = Database::openInMemory();
        store = std::make_shared<ChangeStore>(database, Calendar::inTimeZone("UTC"));
        state = std::make_shared<CollectorStateStore>(database);
    }

    std::shared_ptr<FileActivityCollector> make(std::vector<std::string> roots = {},
                                                CapturePolicy policy = CapturePolicy::unchecked(),
                                                std::shared_ptr<FileEventSource> use = nullptr) {
        Settings settings;
        settings.roots = roots.empty() ? std::vector<std::string>{root} : roots;
        return std::make_shared<FileActivityCollector>(test.context(), use ? use : source, store, state, settings,
                                                       nullptr, nullptr, clock, Calendar::inTimeZone("UTC"), 60,
                                                       policy);
    }

    void deliver(const std::string& relative, int64_t flags = FileChangeFlags::modified, bool isDirectory = false) {
        source->feed.yield(FileChange(root + "/" + relative, clock->now(), isDirectory, FileChangeFlags{flags}));
        test.drain();
    }

    std::vector<ChangeRow> stored() { return store->changes(0, t0 + 86400); }
    const ChangeRow* row(const std::vector<ChangeRow>& rows, const std::string& path) {
        for (const auto& r : rows)
            if (r.path == path) return &r;
        return nullptr;
    }

    TemporaryDirectory temp;
    std::string base;
    std::string root;
    AsyncTest test;
    std::shared_ptr<Database> database;
    std::shared_ptr<ChangeStore> store;
    std::shared_ptr<CollectorStateStore> state;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(instant(t0));
    std::shared_ptr<FakeFileEventSource> source = std::make_shared<FakeFileEventSource>();
};

TEST_F(FileActivityCollectorTest, ChangesReachTheDatabaseAtTheFlushInterval) {
    auto collector = make();
    test.run(collector->start());
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());
    EXPECT_EQ(source->startedRoots, std::vector<std::string>{root});

    deliver("src/main.cpp", FileChangeFlags::created | FileChangeFlags::modified);
    deliver("src/main.cpp");
    deliver("outside-is-not-here", FileChangeFlags::modified);
    source->feed.yield(FileChange(base + "/elsewhere/file", clock->now(), false, FileChangeFlags{8}));
    test.drain();
    EXPECT_TRUE(stored().empty());

    test.advance(60);  // one tick of the flush loop
    auto rows = stored();
    ASSERT_EQ(rows.size(), 2u);
    const ChangeRow* file = row(rows, "src/main.cpp");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->bucketTs, bucket0);
    EXPECT_EQ(file->root, root);
    EXPECT_EQ(file->here, 2);
    EXPECT_EQ(file->away, 0);
    EXPECT_FALSE(file->isDir);
    test.run(collector->stop());
}

TEST_F(FileActivityCollectorTest, SixtyFirstEventSilencesTheDirectoryUntilTheHourEnds) {
    auto sink = testing::RecordingLogSink::install();
    auto collector = make();
    test.run(collector->start());
    for (int index = 0; index < 60; ++index) deliver("gen/obj/x.o");
    EXPECT_TRUE(test.run(collector->noisyDirectories()).empty());
    deliver("gen/obj/x.o");  // the 61st
    deliver("gen/obj/deeper/y.o");
    deliver("gen/obj/z.o");
    deliver("src/other.c");

    auto markers = test.run(collector->noisyDirectories());
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0], (NoisyDirectory{root, "gen/obj", 1'700'002'800, bucket0}));
    int logged = 0;
    for (const auto& message : sink->messages())
        logged += message == "<private> is noisy; counting only until the hour ends";
    EXPECT_EQ(logged, 1);

    test.run(collector->flush());
    auto rows = stored();
    ASSERT_TRUE(row(rows, "gen/obj/x.o"));
    EXPECT_EQ(row(rows, "gen/obj/x.o")->here, 60);
    ASSERT_TRUE(row(rows, "gen/obj"));
    EXPECT_TRUE(row(rows, "gen/obj")->isDir);
    EXPECT_EQ(row(rows, "gen/obj")->here, 3);  // the 61st and the two below it
    EXPECT_TRUE(row(rows, "src/other.c"));
    EXPECT_FALSE(row(rows, "gen/obj/z.o"));
    auto saved = state->string(CollectorsStateKeys::fileNoisyDirectories);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, "[{\"bucketStart\":1699999200,\"dir\":\"gen/obj\",\"root\":\"" + root +
                          "\",\"until\":1700002800}]");
    test.run(collector->stop());
    Log::setSinkForTesting(nullptr);
}

TEST_F(FileActivityCollectorTest, MarkersSurviveARestartWithinTheHour) {
    {
        auto first = make();
        test.run(first->start());
        for (int index = 0; index < 61; ++index) deliver("logs/app.log");
        test.run(first->stop());
    }
    clock->advance(std::chrono::seconds(60));  // same bucket, same hour
    auto second = make();
    test.run(second->start());
    EXPECT_EQ(test.run(second->noisyDirectories()).size(), 1u);
    deliver("logs/app.log");
    test.run(second->flush());
    const ChangeRow* tally = nullptr;
    auto rows = stored();
    tally = row(rows, "logs");
    ASSERT_TRUE(tally);
    EXPECT_EQ(tally->here, 2);  // one before the restart, one after
    EXPECT_EQ(row(rows, "logs/app.log")->here, 60);
    test.run(second->stop());

    // After the hour the saved marker is gone.
    clock->set(instant(1'700'002'800));
    auto third = make();
    test.run(third->start());
    EXPECT_TRUE(test.run(third->noisyDirectories()).empty());
    test.run(third->stop());
}

TEST_F(FileActivityCollectorTest, FullMarkerTableLetsAFurtherNoisyDirectoryThrough) {
    std::vector<NoisyDirectory> full;
    for (int index = 0; index < 512; ++index)
        full.push_back(NoisyDirectory{root, "busy" + std::to_string(index), t0 + 600, bucket0});
    state->setJSON(full, CollectorsStateKeys::fileNoisyDirectories);
    auto collector = make();
    test.run(collector->start());
    EXPECT_EQ(test.run(collector->noisyDirectories()).size(), 512u);
    for (int index = 0; index < 70; ++index) deliver("loud/file.txt");
    deliver("busy3/x");
    test.run(collector->flush());
    auto rows = stored();
    ASSERT_TRUE(row(rows, "loud/file.txt"));
    EXPECT_EQ(row(rows, "loud/file.txt")->here, 70);
    ASSERT_TRUE(row(rows, "busy3"));
    EXPECT_EQ(row(rows, "busy3")->here, 1);
    test.run(collector->stop());
}

TEST_F(FileActivityCollectorTest, FailedFlushKeepsItsBucketsForTheNextPass) {
    auto collector = make();
    test.run(collector->start());
    deliver("a.txt");
    database->write([](Connection& db) {
        db.execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON changes BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    test.run(collector->flush());
    EXPECT_EQ(test.run(collector->status()),
              CollectorStatus::makeError("File capture waiting for storage; will retry"));
    deliver("b.txt");  // not gathered while storage is blocked

    database->write([](Connection& db) { db.execute("DROP TRIGGER refuse"); });
    test.advance(60);
    auto rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, "a.txt");
    EXPECT_EQ(rows[0].here, 1);
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());
    deliver("c.txt");
    test.run(collector->flush());
    EXPECT_EQ(stored().size(), 2u);
    test.run(collector->stop());
}

TEST_F(FileActivityCollectorTest, PausedStoppedAndFilteredChangesLeaveNoTrace) {
    auto collector = make();
    test.run(collector->start());
    test.run(collector->setPaused(true));
    deliver("paused.txt");
    test.run(collector->setPaused(false));
    deliver(".git/index");  // an ignored folder by default
    deliver("kept.txt");
    test.run(collector->stop());
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeStopped());
    test.run(collector->ingest(FileChange(root + "/after-stop.txt", clock->now(), false, FileChangeFlags{8})));
    test.run(collector->flush());
    auto rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, "kept.txt");
}

TEST_F(FileActivityCollectorTest, BackDatedDepartureMovesLaterHereCountsToAway) {
    auto collector = make();
    test.run(collector->start());
    deliver("early.txt");
    clock->advance(std::chrono::seconds(30));
    deliver("late.txt");
    clock->advance(std::chrono::seconds(30));
    test.run(collector->setSessionActive(false, instant(t0 + 20)));  // flushes
    EXPECT_FALSE(test.run(collector->isSessionActive()));
    deliver("while-away.txt");
    test.run(collector->setSessionActive(false, instant(t0)));  // no flip: nothing moves
    test.run(collector->flush());
    auto rows = stored();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(row(rows, "early.txt")->here, 1);
    EXPECT_EQ(row(rows, "late.txt")->here, 0);
    EXPECT_EQ(row(rows, "late.txt")->away, 1);
    EXPECT_EQ(row(rows, "while-away.txt")->away, 1);
    test.run(collector->stop());
}

TEST_F(FileActivityCollectorTest, AgentSpansMarkChangesInTheirFolder) {
    auto collector = make();
    test.run(collector->start());
    test.run(collector->setAgentSpans({AgentSpan{"claude", root + "/proj", t0}, AgentSpan{"codex", "", t0}}));
    deliver("proj/a.txt");
    deliver("project/b.txt");
    test.run(collector->flush());
    auto rows = stored();
    EXPECT_EQ(row(rows, "proj/a.txt")->agent, 1);
    EXPECT_EQ(row(rows, "project/b.txt")->agent, 0);
    test.run(collector->stop());
}

TEST_F(FileActivityCollectorTest, StartingTwiceKeepsTheFirstRunAndStaleStreamsAreIgnored) {
    auto collector = make();
    test.run(collector->start());
    test.run(collector->start());
    EXPECT_EQ(source->starts, 1);
    StreamFeed<FileChange> oldFeed = source->feed;
    test.run(collector->stop());
    EXPECT_EQ(source->stops, 1);
    test.run(collector->start());
    EXPECT_EQ(source->starts, 2);
    oldFeed.yield(FileChange(root + "/old-run.txt", clock->now(), false, FileChangeFlags{8}));
    deliver("new-run.txt");
    test.run(collector->flush());
    auto rows = stored();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, "new-run.txt");
    test.run(collector->stop());
}

TEST_F(FileActivityCollectorTest, SourceFailureBecomesTheStatusAndTheNextStartTriesAgain) {
    source->failure = std::make_exception_ptr(FSEventsError(FSEventsError::Case::streamCreationFailed));
    auto collector = make();
    test.run(collector->start());
    EXPECT_EQ(test.run(collector->status()),
              CollectorStatus::makeError("The file-activity stream could not be created."));
    source->failure = nullptr;
    test.run(collector->start());
    EXPECT_EQ(source->starts, 2);
    EXPECT_EQ(test.run(collector->status()), CollectorStatus::makeRunning());
    test.run(collector->stop());
}

TEST_F(FileActivityCollectorTest, VettingExplainsRefusedRoots) {
    const CapturePolicy refusing{true, true};
    const std::string missing = "/nonexistent-morrowlake-root/gone";
    const testing::NonTemporaryDirectory outside;
    const std::string good = ResolvedPath::real((outside.path() / "good").string());
    fs::create_directories(good);
    struct Case {
        std::vector<std::string> roots;
        CollectorStatus status;
        int starts;
    };
    const std::string temporary = " is a temporary location and is not watched";
    const std::vector<Case> cases = {
        {{base + "/t1", base + "/t2"},
         CollectorStatus::makeNotice(base + "/t1" + temporary + "; " + base + "/t2" + temporary), 0},
        {{base + "/t1", missing, good},
         CollectorStatus::makeNotice(base + "/t1" + temporary + "; " + missing + " no longer exists and is not watched"),
         1},
    };
    fs::create_directories(base + "/t1");
    fs::create_directories(base + "/t2");
    for (const Case& test : cases) {
        auto fresh = std::make_shared<FakeFileEventSource>();
        auto collector = make(test.roots, refusing, fresh);
        this->test.run(collector->start());
        EXPECT_EQ(this->test.run(collector->status()), test.status) << this->test.run(collector->status()).text;
        EXPECT_EQ(fresh->starts, test.starts);
        if (test.starts == 1) {
            EXPECT_EQ(fresh->startedRoots, std::vector<std::string>{good});
            EXPECT_EQ(this->test.run(collector->missingRoots()), std::vector<std::string>{missing});
            EXPECT_EQ(this->test.run(collector->temporaryRoots()), std::vector<std::string>{base + "/t1"});
        }
        this->test.run(collector->stop());
    }

    Settings none;
    auto disabled = std::make_shared<FileActivityCollector>(test.context(), source, store, state, none, nullptr,
                                                            nullptr, clock, Calendar::inTimeZone("UTC"), 60, refusing);
    test.run(disabled->start());
    EXPECT_EQ(test.run(disabled->status()), CollectorStatus::makeDisabled());
}

TEST_F(FileActivityCollectorTest, FlushIntervalComesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> value;
        double seconds;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 60}, {"5", 5}, {"0.5", 0.5}, {"0", 60}, {"-3", 60}, {"abc", 60}, {"7s", 60}, {"", 60},
    };
    for (const Case& test : cases) {
        Environment environment;
        if (test.value) environment[FileActivityCollector::flushSecondsVariable] = *test.value;
        EXPECT_EQ(FileActivityCollector::flushInterval(environment), test.seconds) << test.value.value_or("(none)");
    }
    // Below one second the loop still waits a second.
    Settings settings;
    settings.roots = {root};
    FileActivityCollector collector(this->test.context(), source, store, state, settings, nullptr, nullptr, clock,
                                    Calendar::inTimeZone("UTC"), 0, CapturePolicy::unchecked());
    EXPECT_EQ(collector.flushIntervalSeconds(), 1.0);
}

TEST_F(FileActivityCollectorTest, RealFolderChangesLandInTheEncryptedDatabase) {
    fs::create_directories(base + "/data");
    auto encrypted = Database::open(base + "/data/morrowlake.db", DatabaseKey::random());
    auto encryptedStore = std::make_shared<ChangeStore>(encrypted, Calendar::inTimeZone("UTC"));
    auto watcher = std::make_shared<FSEventsSource>(0.2, "com.morrowlake.fsevents", std::vector<std::string>{base + "/data"},
                                                    SystemClock::shared());
    Settings settings;
    settings.roots = {root};
    auto collector = std::make_shared<FileActivityCollector>(
        test.context(), watcher, encryptedStore, std::make_shared<CollectorStateStore>(encrypted), settings, nullptr,
        nullptr, SystemClock::shared(), Calendar::inTimeZone("UTC"), 60, CapturePolicy::unchecked());
    test.run(collector->start());

    // The watcher's thread hands each batch over; the actor runs until a flush has stored the
    // row asked for. The bound only turns a lost event into a failure instead of a hang.
    std::vector<ChangeRow> rows;
    const auto flushUntilStored = [&](const std::string& path) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < giveUp) {
            test.io().restart();
            test.io().run_for(std::chrono::milliseconds(100));
            test.run(collector->flush());
            rows = encryptedStore->changes(0, unixSeconds(SystemClock::shared()->now()) + 3600);
            if (row(rows, path)) return true;
        }
        return false;
    };
    // The folder first, and the file only once the folder's change is stored: by then the
    // folder is watched, so the file's creation and its write come as one event. Written at
    // once, a loaded machine could see the file in the scan of the new folder and its write
    // as a later event: two changes.
    fs::create_directories(root + "/notes");
    ASSERT_TRUE(flushUntilStored("notes"));
    { std::ofstream(root + "/notes/today.md") << "hello"; }
    ASSERT_TRUE(flushUntilStored("notes/today.md"));
    const ChangeRow* file = row(rows, "notes/today.md");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->here, 1);  // created and written in one batch: one change
    ASSERT_TRUE(row(rows, "notes"));
    EXPECT_TRUE(row(rows, "notes")->isDir);
    test.run(collector->stop());
}

// A checkout's dependency tree, history and build output cost no watches; a collector made
// for changed ignore rules walks the tree again.
TEST_F(FileActivityCollectorTest, IgnoredFoldersAreNotWatched) {
    fs::create_directories(root + "/src");
    for (int index = 0; index < 200; ++index) fs::create_directories(root + "/node_modules/p" + std::to_string(index) + "/lib");
    fs::create_directories(root + "/.git/objects/aa");
    fs::create_directories(root + "/build/out");
    auto watcher = std::make_shared<FSEventsSource>(0.2, "com.morrowlake.fsevents", std::vector<std::string>{},
                                                    SystemClock::shared());
    Settings settings;
    settings.roots = {root};
    const auto collectorFor = [&](const Settings& chosen) {
        return std::make_shared<FileActivityCollector>(test.context(), watcher, store, state, chosen, nullptr, nullptr,
                                                       SystemClock::shared(), Calendar::inTimeZone("UTC"), 60,
                                                       CapturePolicy::unchecked());
    };
    auto collector = collectorFor(settings);
    test.run(collector->start());
    EXPECT_EQ(watcher->watchCount(), 3u);  // root, src and the root's parent
    test.run(collector->stop());

    settings.ignoredDirectoryNames = {".git", "node_modules"};
    collector = collectorFor(settings);
    test.run(collector->start());
    EXPECT_EQ(watcher->watchCount(), 5u);  // build and build/out as well
    test.run(collector->stop());
}

// Saves as the Linux editors make them, on real files through the real inotify source: only
// the saved files are recorded, none of the probes, swap files, backups and temporaries.
TEST_F(FileActivityCollectorTest, EditorSavesRecordOnlyTheSavedFiles) {
    const auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
    write(root + "/notes.txt", "v1");
    write(root + "/report.md", "v1");
    write(root + "/config.json", "{}");
    auto watcher = std::make_shared<FSEventsSource>(0.2, "com.morrowlake.fsevents", std::vector<std::string>{},
                                                    SystemClock::shared());
    Settings settings;
    settings.roots = {root};
    auto collector = std::make_shared<FileActivityCollector>(test.context(), watcher, store, state, settings, nullptr,
                                                             nullptr, SystemClock::shared(), Calendar::inTimeZone("UTC"),
                                                             60, CapturePolicy::unchecked());
    test.run(collector->start());

    // vim: swap file while editing, the write probe, the original kept as a backup during the write.
    write(root + "/.notes.txt.swp", "swap");
    write(root + "/4913", "");
    fs::remove(root + "/4913");
    fs::rename(root + "/notes.txt", root + "/notes.txt~");
    write(root + "/notes.txt", "v2");
    fs::remove(root + "/notes.txt~");
    fs::remove(root + "/.notes.txt.swp");
    // gedit (GIO): a hidden temporary renamed over the file.
    write(root + "/.goutputstream-K3QZ1B", "v2");
    fs::rename(root + "/.goutputstream-K3QZ1B", root + "/report.md");
    // An atomic-save writer: "name.tmp.<pid>.<n>" renamed over the file.
    const std::string temporary = root + "/config.json.tmp." + std::to_string(::getpid()) + ".0";
    write(temporary, "{\"a\":1}");
    fs::rename(temporary, root + "/config.json");
    // emacs: lock link, auto-save file, backup left behind.
    fs::create_symlink("user@host.1234:1", root + "/.#draft.org");
    write(root + "/#draft.org#", "auto");
    write(root + "/draft.org", "text");
    write(root + "/draft.org~", "old");
    fs::remove(root + "/#draft.org#");
    fs::remove(root + "/.#draft.org");
    // Written last: once it is stored, every change before it has been delivered.
    write(root + "/done.txt", "");

    std::set<std::string> paths;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < giveUp && !paths.contains("done.txt")) {
        test.io().restart();
        test.io().run_for(std::chrono::milliseconds(100));
        test.run(collector->flush());
        paths.clear();
        for (const auto& r : store->changes(0, unixSeconds(SystemClock::shared()->now()) + 3600)) paths.insert(r.path);
    }
    test.run(collector->stop());
    EXPECT_EQ(paths, (std::set<std::string>{"notes.txt", "report.md", "config.json", "draft.org", "done.txt"}));
}

}  // namespace
}  // namespace morrowlake

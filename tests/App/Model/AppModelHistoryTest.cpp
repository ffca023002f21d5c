#include "App/Model/AppModel.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Events/EventStore.hpp"
#include "Support/AppModelFixture.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using std::chrono::minutes;

// The capture steps written down in order, each noting whether maintenance was running then;
// every step also has the collector fake write a row stamped inside the range, as a collector
// flushing on stop or sampling on start would.
class RecordingCapture final : public HistoryCapture {
public:
    RecordingCapture(AppModel& model, std::vector<std::string>& order, std::function<void()> write)
        : model_(model), order_(order), write_(std::move(write)) {}

    MainTask<void> suspendForHistoryRemoval() override {
        note("suspend");
        if (gate) co_await gate->wait();
    }
    MainTask<void> stopAll() override {
        note("stopAll");
        co_return;
    }
    MainTask<void> stopTracker() override {
        note("stopTracker");
        co_return;
    }
    MainTask<void> startTracker(double sweepInterval) override {
        note("startTracker " + std::to_string(int(sweepInterval)));
        co_return;
    }
    MainTask<void> startAll() override {
        note("startAll");
        if (failStartAll) throw std::runtime_error("The supervisor said no.");
        co_return;
    }
    MainTask<void> finishHistoryRemoval() override {
        note("finish");
        co_return;
    }
    MainTask<void> refresh() override {
        note("refresh");
        co_return;
    }

    MainEvent* gate = nullptr;
    bool failStartAll = false;

private:
    void note(const std::string& step) {
        order_.push_back(step + (model_.maintenance.scheduler ? " (maintenance running)" : ""));
        write_();
    }
    AppModel& model_;
    std::vector<std::string>& order_;
    std::function<void()> write_;
};

const std::vector<std::string> fullOrder{"suspend", "stopAll", "stopTracker", "startTracker 300",
                                         "startAll", "finish", "refresh"};

class AppModelHistoryTest : public testing::AppModelFixture {
protected:
    void startModel(bool withCapture = true) {
        model = makeModel();
        testing::run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
        if (withCapture) {
            capture = std::make_shared<RecordingCapture>(*model, order, [this] { writeProbe(); });
            model->setHistoryCapture([this] { return capture; });
        }
    }

    Instant now() const { return clock->now(); }
    int64_t seconds(Instant at) const { return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count(); }

    // A row of the collector fake, a minute old: inside every range.
    void writeProbe() { event(now() - minutes(1), "probe"); }
    void event(Instant at, const std::string& source) {
        Event row;
        row.ts = seconds(at);
        row.kind = EventKind::window;
        row.source = source;
        model->eventStore()->insert(row);
    }
    int64_t rows(const std::string& source, int64_t from) {
        return model->database()->read([&](Connection& db) {
            return db.value<int64_t>("SELECT COUNT(*) FROM events WHERE source = ? AND ts >= ?", {source, from})
                .value_or(0);
        });
    }

    void file(const std::string& relative, Instant modified) {
        fs::path path = paths.container() / relative;
        fs::create_directories(path.parent_path());
        testing::writeFile(path, "moment");
        auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
        timespec times[2] = {{since / 1000000000, since % 1000000000}, {since / 1000000000, since % 1000000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    void fillFiles() {
        file("audio/ten-minutes.m4a", now() - minutes(10));
        file("audio/twenty-minutes.m4a", now() - minutes(20));
        file("memo-temp/two-hours.txt", now() - minutes(120));
        file("memo-temp/two-days.txt", now() - minutes(60 * 48));
        file("morrowlake.sqlite.pre-migration", now() - minutes(30));
    }
    std::set<std::string> recentFilesLeft() {
        std::set<std::string> left;
        for (const char* folder : {"audio", "memo-temp"})
            if (fs::is_directory(paths.container() / folder))
                for (const auto& entry : fs::directory_iterator(paths.container() / folder))
                    left.insert(std::string(folder) + "/" + entry.path().filename().string());
        if (fs::exists(paths.container() / "morrowlake.sqlite.pre-migration")) left.insert("backup");
        return left;
    }

    std::unique_ptr<AppModel> model;
    std::vector<std::string> order;
    std::shared_ptr<RecordingCapture> capture;
};

TEST_F(AppModelHistoryTest, EachRangeErasesItsStretchAndRecentFilesAndBringsEverythingBack) {
    struct Case {
        HistoryRemovalRange range;
        const char* message;
        std::set<std::string> filesLeft;
    };
    const Case cases[] = {
        {HistoryRemovalRange::fifteenMinutes, "Cleared last 15 minutes. Settings and trackers are unchanged.",
         {"audio/twenty-minutes.m4a", "memo-temp/two-hours.txt", "memo-temp/two-days.txt", "backup"}},
        {HistoryRemovalRange::oneHour, "Cleared last hour. Settings and trackers are unchanged.",
         {"memo-temp/two-hours.txt", "memo-temp/two-days.txt"}},
        {HistoryRemovalRange::oneDay, "Cleared last 24 hours. Settings and trackers are unchanged.",
         {"memo-temp/two-days.txt"}},
        {HistoryRemovalRange::all, "Cleared all history. Settings and trackers are unchanged.", {}},
    };
    startModel();
    int revision = 0;
    int64_t olderRows = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.range.rawValue()));
        fs::remove_all(paths.container() / "audio");
        fs::remove_all(paths.container() / "memo-temp");
        fillFiles();
        event(now() - minutes(60 * 24 * 3), "old");
        event(now() - minutes(5), "recent");
        order.clear();
        auto scheduler = model->maintenance.scheduler;
        ASSERT_TRUE(scheduler);
        int64_t generation = model->activity.generation();
        int ticks = model->refreshTick();
        std::string settingsBefore = fs::exists(paths.settingsURL()) ? testing::readFile(paths.settingsURL()) : "";

        testing::run(model->clearHistory(c.range));

        EXPECT_EQ(model->historyMessage(), std::optional<std::string>(c.message));
        EXPECT_EQ(model->historyRevision(), ++revision);
        EXPECT_EQ(model->activity.generation(), generation + 1);
        EXPECT_FALSE(model->isClearingHistory());
        EXPECT_GT(model->refreshTick(), ticks) << "the views refresh at the end";
        // Maintenance was off while capture was quiet, and both came back.
        EXPECT_EQ(order, fullOrder);
        ASSERT_TRUE(model->maintenance.scheduler);
        EXPECT_NE(model->maintenance.scheduler, scheduler);
        EXPECT_EQ(recentFilesLeft(), c.filesLeft);
        int64_t cutoff = c.range.cutoff(now());
        EXPECT_EQ(rows("recent", cutoff), 0);
        EXPECT_EQ(rows("probe", cutoff), 0) << "nothing written around the clear lands in its range";
        ++olderRows;  // one more each round, all of them gone with all history
        EXPECT_EQ(rows("old", 0), c.range == HistoryRemovalRange::all ? 0 : olderRows);
        EXPECT_EQ(fs::exists(paths.settingsURL()) ? testing::readFile(paths.settingsURL()) : "", settingsBefore);
    }
    EXPECT_EQ(launchSweeps.load(), 1) << "a restart after a clear sweeps no more";
    testing::run(model->shutdown());
}

TEST_F(AppModelHistoryTest, MissingFoldersAndBackupAreNoFailure) {
    startModel();
    fs::remove(paths.container() / "morrowlake.sqlite.pre-migration");
    testing::run(model->clearHistory(HistoryRemovalRange::fifteenMinutes));
    EXPECT_EQ(model->historyMessage(), "Cleared last 15 minutes. Settings and trackers are unchanged.");
    testing::run(model->shutdown());
}

TEST_F(AppModelHistoryTest, AStoreFailureRemovesNoFileAndCaptureAndMaintenanceComeBack) {
    startModel();
    fillFiles();
    event(now() - minutes(5), "recent");
    model->database()->write([](Connection& db) { db.execute("DROP TABLE questions"); });

    testing::run(model->clearHistory(HistoryRemovalRange::oneHour));

    ASSERT_TRUE(model->historyMessage());
    // Nothing went, so nothing was "partly" cleared.
    EXPECT_EQ(model->historyMessage()->rfind("History was not cleared; nothing was removed. ", 0), 0u)
        << *model->historyMessage();
    EXPECT_NE(model->historyMessage()->find("questions"), std::string::npos) << *model->historyMessage();
    EXPECT_EQ(model->historyRevision(), 1);
    EXPECT_EQ(recentFilesLeft().size(), 5u) << "no file is removed";
    EXPECT_EQ(rows("recent", 0), 1) << "the erase rolled back";
    EXPECT_EQ(order, fullOrder);
    EXPECT_TRUE(model->maintenance.scheduler);
    EXPECT_FALSE(model->isClearingHistory());
    testing::run(model->shutdown());
}

TEST_F(AppModelHistoryTest, AFileFailureKeepsTheEraseAndWhatWentBeforeAndStillRestores) {
    startModel();
    file("audio", now());  // a file where the folder should be: it cannot be listed
    file("memo-temp/just-now.txt", now());
    file("morrowlake.sqlite.pre-migration", now());
    event(now() - minutes(5), "recent");

    testing::run(model->clearHistory(HistoryRemovalRange::all));

    ASSERT_TRUE(model->historyMessage());
    EXPECT_EQ(model->historyMessage()->rfind("History could not be fully cleared: Could not list ", 0), 0u)
        << *model->historyMessage();
    EXPECT_EQ(rows("recent", 0), 0) << "the database range is erased";
    EXPECT_TRUE(fs::exists(paths.container() / "memo-temp/just-now.txt")) << "removal stopped at the failure";
    EXPECT_TRUE(fs::exists(paths.container() / "morrowlake.sqlite.pre-migration"));
    EXPECT_EQ(model->historyRevision(), 1);
    EXPECT_EQ(order, fullOrder);
    EXPECT_TRUE(model->maintenance.scheduler);
    testing::run(model->shutdown());
}

TEST_F(AppModelHistoryTest, ARestoreStepThatFailsDoesNotKeepTheOthersAway) {
    startModel();
    capture->failStartAll = true;
    testing::run(model->clearHistory(HistoryRemovalRange::fifteenMinutes));
    EXPECT_EQ(model->historyMessage(), "Cleared last 15 minutes. Settings and trackers are unchanged.");
    EXPECT_EQ(order, fullOrder);
    EXPECT_TRUE(model->maintenance.scheduler);
    EXPECT_FALSE(model->isClearingHistory());
    testing::run(model->shutdown());
}

TEST_F(AppModelHistoryTest, ASecondRequestWhileOneRunsChangesNothing) {
    startModel();
    MainEvent gate;
    capture->gate = &gate;
    auto first = std::make_shared<bool>(false);
    const bool& firstDone = *first;
    MainTask<void>::startDetached(testing::settingFlag(model->clearHistory(HistoryRemovalRange::all), first));
    testing::runUntil([&] { return !order.empty(); });
    ASSERT_TRUE(model->isClearingHistory());
    std::vector<AppModel::Field> notified;
    QObject::connect(model.get(), &AppModel::changed, [&](AppModel::Field field) { notified.push_back(field); });

    testing::run(model->clearHistory(HistoryRemovalRange::fifteenMinutes));
    EXPECT_TRUE(notified.empty()) << "no field changed";
    EXPECT_EQ(order, std::vector<std::string>{"suspend"});
    EXPECT_FALSE(model->historyMessage());

    gate.set();
    testing::runUntil(firstDone);
    EXPECT_EQ(model->historyMessage(), "Cleared all history. Settings and trackers are unchanged.");
    EXPECT_EQ(model->historyRevision(), 1);
    EXPECT_EQ(order, fullOrder);
    testing::run(model->shutdown());
}

TEST_F(AppModelHistoryTest, WithoutCaptureTheEraseStillRunsAndStoppedMaintenanceStaysStopped) {
    startModel(/*withCapture=*/false);
    model->setHistoryCapture([] { return std::shared_ptr<HistoryCapture>(); });  // no capture wiring
    testing::run(model->stopMaintenance());
    fillFiles();
    testing::run(model->clearHistory(HistoryRemovalRange::oneDay));
    EXPECT_EQ(model->historyMessage(), "Cleared last 24 hours. Settings and trackers are unchanged.");
    EXPECT_EQ(recentFilesLeft(), std::set<std::string>{"memo-temp/two-days.txt"});
    EXPECT_FALSE(model->maintenance.scheduler) << "it comes back only when it was running";
    testing::run(model->shutdown());
}

TEST_F(AppModelHistoryTest, TheCaptureWiringsCollectorsPauseAndStopForTheEraseAndComeBack) {
    startModel(/*withCapture=*/false);
    ASSERT_TRUE(model->captureWiring());
    captureCalls->take();
    testing::run(model->clearHistory(HistoryRemovalRange::oneHour));
    EXPECT_EQ(model->historyMessage(), "Cleared last hour. Settings and trackers are unchanged.");
    auto calls = captureCalls->take();
    auto at = [&](const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    for (const std::string name : {"window", "session", "file#1"}) {
        SCOPED_TRACE(name);
        ASSERT_LT(at(name + ".stop"), std::ptrdiff_t(calls.size()));
        ASSERT_LT(at(name + ".start"), std::ptrdiff_t(calls.size()));
        EXPECT_LT(at(name + ".stop"), at(name + ".start"));
    }
    EXPECT_LT(at("window.setPaused(1)"), at("window.stop"));
    EXPECT_LT(at("window.start"), at("window.setPaused(0)"));
    EXPECT_TRUE(model->maintenance.scheduler);
    testing::run(model->shutdown());
}

TEST_F(AppModelHistoryTest, BeforeTheDatabaseIsOpenNothingHappens) {
    model = makeModel();
    testing::run(model->clearHistory(HistoryRemovalRange::all));
    EXPECT_FALSE(model->historyMessage());
    EXPECT_EQ(model->historyRevision(), 0);
    EXPECT_FALSE(model->isClearingHistory());
}

}  // namespace
}  // namespace morrowlake

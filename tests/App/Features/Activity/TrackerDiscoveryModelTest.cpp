#include "App/Features/Activity/TrackerDiscoveryModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "App/Shell/ServiceThreads.hpp"
#include "App/Features/Activity/LatchedJobs.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using Kind = TrackerEntry::Kind;
using DiscoveryField = TrackerDiscoveryModel::Field;
using Entries = std::vector<TrackerEntry>;

TrackerEntry entry(Kind kind, const std::string& value, const std::string& label) { return {kind, value, label}; }

const Entries history{entry(Kind::app, "org.example.Editor", "Editor"), entry(Kind::app, "org.example.Term", "Terminal"),
                      entry(Kind::website, "github.com", "github.com")};

class TrackerDiscoveryModelTest : public ::testing::Test {
protected:
    TrackerDiscoveryModelTest() {
        testing::qtApplication();
        QObject::connect(&model, &TrackerDiscoveryModel::changed, [this](DiscoveryField field) { changes.push_back(field); });
    }
    ~TrackerDiscoveryModelTest() override {
        // Nothing left on the pool or in the loop for the next test: a result still on its way
        // back from the pool would leave its task's frame waiting.
        EXPECT_TRUE(testing::runToEnd(threads.settle()));
        testing::drainMainLoop();
    }

    TrackerDiscoveryModel::Services services() {
        TrackerDiscoveryModel::Services services;
        services.loads = [this] { return threads.blocking(); };
        services.searches = [this] { return threads.executor(); };
        services.search = [this](const TrackerDiscoveryModel::SearchJob& job, const std::function<bool()>& isCancelled) {
            if (!job.index) ++indexBuilds;
            if (latchSearches) {
                // The latch answers with the text searched for; the real search runs after it.
                latched.wait(job.query, isCancelled);
            }
            TrackerDiscoveryModel::SearchResult result = TrackerDiscoveryModel::runSearch(job, isCancelled);
            ++searchesDone;
            return result;
        };
        return services;
    }
    // A whole-history load held until the test answers it.
    TrackerDiscoveryModel::Loader latchedLoader() {
        return [this](const std::function<bool()>& isCancelled) {
            // Counted however it ends.
            struct Done {
                std::atomic<int>& count;
                ~Done() { ++count; }
            } done{loadsDone};
            return loads.wait(0, isCancelled);
        };
    }
    void settle() {
        testing::turnUntil([&] { return !model.isLoading() && !model.isSearching(); });
        testing::drainMainLoop();
    }
    static std::vector<std::string> labels(const Entries& entries) {
        std::vector<std::string> found;
        for (const TrackerEntry& e : entries) found.push_back(e.label);
        return found;
    }

    ServiceThreads threads{2, 2};
    std::atomic<int> indexBuilds{0};
    std::atomic<int> searchesDone{0};
    std::atomic<int> loadsDone{0};
    std::atomic<bool> latchSearches{false};
    testing::LatchedJobs<std::string, std::string> latched;
    testing::LatchedJobs<Entries, int> loads;
    TrackerDiscoveryModel model{services()};
    std::vector<DiscoveryField> changes;
};

TEST_F(TrackerDiscoveryModelTest, ARefreshDuringALoadIsIgnoredAndTheRunningLoadStillApplies) {
    model.refresh(latchedLoader());
    EXPECT_TRUE(model.isLoading());
    loads.awaitCalls(1);
    bool secondRan = false;
    model.refresh([&secondRan](const std::function<bool()>&) {
        secondRan = true;
        return Entries{};
    });
    loads.answer(0, history);
    settle();
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(loads.count(), 1u);
    EXPECT_TRUE(model.hasGlobalCatalog());
    EXPECT_EQ(model.catalog(), history);
    EXPECT_EQ(model.matches(), history) << "an empty search lists the whole catalogue";
    EXPECT_FALSE(model.error());
}

TEST_F(TrackerDiscoveryModelTest, CancelOrAResetDropsALoadSilently) {
    model.includeVisible({history[0]});
    struct Case {
        const char* name;
        void (*stop)(TrackerDiscoveryModel&);
        Entries catalogAfter;
        bool fails;
    };
    const std::vector<Case> cases{
        {"cancel, then a result", [](TrackerDiscoveryModel& m) { m.cancel(); }, {history[0]}, false},
        {"cancel, then a failure", [](TrackerDiscoveryModel& m) { m.cancel(); }, {history[0]}, true},
        {"reset, then a result", [](TrackerDiscoveryModel& m) { m.reset(); }, {}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        model.refresh(latchedLoader());
        loads.awaitCalls(i + 1);
        cases[i].stop(model);
        EXPECT_FALSE(model.isLoading()) << "at once";
        EXPECT_TRUE(loads.isCancelled(i)) << "the loader is told to stop";
        if (cases[i].fails) {
            loads.fail(i, std::make_exception_ptr(MorrowlakeError("disk gone")));
        } else {
            loads.answer(i, history);
        }
        testing::turnUntil([&] { return loadsDone == int(i + 1); });
        testing::drainMainLoop();
        EXPECT_EQ(model.catalog(), cases[i].catalogAfter);
        EXPECT_FALSE(model.hasGlobalCatalog());
        EXPECT_FALSE(model.error()) << "a cancelled load shows no message";
    }
}

TEST_F(TrackerDiscoveryModelTest, AFailedLoadKeepsTheCatalogueAndSaysWhy) {
    model.includeVisible({history[1]});
    model.refresh(latchedLoader());
    loads.awaitCalls(1);
    loads.fail(0, std::make_exception_ptr(MorrowlakeError("The database is locked.")));
    settle();
    EXPECT_EQ(model.error(), std::optional<std::string>("Lanes could not be loaded. The database is locked."));
    EXPECT_EQ(model.catalog(), Entries{history[1]});
    EXPECT_FALSE(model.hasGlobalCatalog());
    // The next load clears it as it starts.
    model.refresh(latchedLoader());
    EXPECT_FALSE(model.error());
    loads.awaitCalls(2);
    loads.answer(1, history);
    settle();
}

TEST_F(TrackerDiscoveryModelTest, AMergeKeepsOneEntryPerIdentityWithTheVisibleLabelInCatalogueOrder) {
    model.includeVisible({entry(Kind::website, "github.com", "github.com"), entry(Kind::app, "org.example.Editor", "Old name")});
    model.includeVisible({entry(Kind::app, "org.example.Editor", "Editor"), entry(Kind::agent, "claude", "claude"),
                          entry(Kind::app, "org.example.Alpha", "Zeta")});
    // Kind raw value ("agent" < "app" < "website"), then label, then value.
    EXPECT_EQ(model.catalog(), (Entries{entry(Kind::agent, "claude", "claude"), entry(Kind::app, "org.example.Editor", "Editor"),
                                        entry(Kind::app, "org.example.Alpha", "Zeta"),
                                        entry(Kind::website, "github.com", "github.com")}));
    EXPECT_EQ(model.matches(), model.catalog());
    // Of one identity shown twice the later stays; sorted shown entries merge in place.
    model.includeVisible({entry(Kind::vpn, "wg0", "first"), entry(Kind::vpn, "wg0", "second")});
    model.includeVisible({entry(Kind::app, "org.example.Beta", "Beta"), entry(Kind::camera, "cam", "Camera")});
    EXPECT_EQ(labels(model.catalog()),
              (std::vector<std::string>{"claude", "Beta", "Editor", "Zeta", "Camera", "second", "github.com"}));

    // Once the whole history is in, shown periods add nothing.
    model.refresh(latchedLoader());
    loads.awaitCalls(1);
    loads.answer(0, history);
    settle();
    model.includeVisible({entry(Kind::vpn, "wg0", "wg0")});
    EXPECT_EQ(model.catalog(), history);
}

TEST_F(TrackerDiscoveryModelTest, AnIdenticalCatalogueKeepsItsIndexAndStartsNoSearch) {
    model.includeVisible(history);
    model.setQuery("edit");
    settle();
    EXPECT_EQ(labels(model.matches()), std::vector<std::string>{"Editor"});
    EXPECT_EQ(indexBuilds, 1);
    ASSERT_TRUE(model.index());
    const auto index = model.index();

    changes.clear();
    model.refresh([](const std::function<bool()>&) { return history; });
    settle();
    EXPECT_TRUE(model.hasGlobalCatalog());
    EXPECT_EQ(indexBuilds, 1) << "no index is built for the same catalogue";
    EXPECT_EQ(model.index(), index);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), DiscoveryField::isSearching), 0) << "no search ran";

    // The same text again starts nothing either; another text reuses the index.
    model.setQuery("edit");
    EXPECT_FALSE(model.isSearching());
    model.setQuery("term");
    settle();
    EXPECT_EQ(labels(model.matches()), std::vector<std::string>{"Terminal"});
    EXPECT_EQ(indexBuilds, 1);
}

TEST_F(TrackerDiscoveryModelTest, ABlankQueryListsTheCatalogueWithoutASearchJob) {
    model.includeVisible(history);
    for (const char* blank : {" ", " \n\t", "\u2003"}) {
        model.setQuery(blank);
        EXPECT_FALSE(model.isSearching()) << blank;
        EXPECT_EQ(model.matches(), history) << blank;
    }
    settle();
    EXPECT_EQ(indexBuilds, 0);
}

TEST_F(TrackerDiscoveryModelTest, OfTwoQuickQueriesOnlyTheSecondLands) {
    model.includeVisible(history);
    latchSearches = true;
    model.setQuery("edit");
    latched.awaitCalls(1);
    EXPECT_TRUE(model.isSearching());
    EXPECT_TRUE(model.matches().empty()) << "a running search shows no older results";
    model.setQuery("github");
    latched.awaitCalls(2);
    EXPECT_TRUE(latched.isCancelled(0)) << "the superseded job is told to stop";
    latched.answer(1, "github");
    testing::turnUntil([&] { return !model.isSearching(); });
    EXPECT_EQ(labels(model.matches()), std::vector<std::string>{"github.com"});
    latched.answer(0, "edit");
    testing::turnUntil([&] { return searchesDone == 2; });
    testing::drainMainLoop();
    EXPECT_EQ(labels(model.matches()), std::vector<std::string>{"github.com"}) << "the first one never writes";
}

TEST_F(TrackerDiscoveryModelTest, ASearchCutOffByCancelRunsAgainOnAnIdenticalCatalogue) {
    model.includeVisible(history);
    latchSearches = true;
    model.setQuery("term");
    latched.awaitCalls(1);
    model.cancel();
    EXPECT_FALSE(model.isSearching());
    EXPECT_TRUE(model.matches().empty());
    latched.answer(0, "term");
    testing::turnUntil([&] { return searchesDone == 1; });
    testing::drainMainLoop();
    EXPECT_TRUE(model.matches().empty()) << "the cut-off search is dropped";

    latchSearches = false;
    model.includeVisible(history);  // the same catalogue
    settle();
    EXPECT_EQ(labels(model.matches()), std::vector<std::string>{"Terminal"});
    // Once answered, the same catalogue again is nothing to do.
    const int builds = indexBuilds;
    model.includeVisible(history);
    EXPECT_FALSE(model.isSearching());
    EXPECT_EQ(indexBuilds, builds);
}

TEST_F(TrackerDiscoveryModelTest, AModelGoneMidSearchAndMidLoadDropsBoth) {
    auto owned = std::make_unique<TrackerDiscoveryModel>(services());
    owned->includeVisible(history);
    latchSearches = true;
    owned->setQuery("edit");
    owned->refresh(latchedLoader());
    latched.awaitCalls(1);
    loads.awaitCalls(1);
    owned.reset();
    EXPECT_TRUE(latched.isCancelled(0));
    EXPECT_TRUE(loads.isCancelled(0));
    latched.answer(0, "edit");
    loads.answer(0, history);
    testing::turnUntil([&] { return searchesDone == 1 && loadsDone == 1; });
    testing::drainMainLoop();
    EXPECT_EQ(searchesDone, 1);
    EXPECT_EQ(loadsDone, 1);
}

}  // namespace
}  // namespace morrowlake

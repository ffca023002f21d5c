#include "App/Features/Settings/Capture/AlwaysIgnoreRules.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "App/Features/Settings/PaneRules.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

using testing::drainMainLoop;

constexpr const char* unavailable = "Settings are unavailable until Morrowlake finishes starting.";
constexpr const char* stopped = "History removal is unavailable while capture services are stopped.";

// The application model as the section sees it: saves that can be refused as before start-up,
// and redactions that answer the queued results, each one held until released when asked.
struct FakeModel {
    Settings settings;
    bool refuses = false;
    std::optional<std::string> error;
    int saves = 0;
    std::deque<RedactionResult> results;
    int redactions = 0;
    std::shared_ptr<MainEvent> holdRedaction;

    static MainTask<bool> save(FakeModel* fake, std::function<void(Settings&)> change) {
        if (fake->refuses) {
            fake->error = unavailable;
            co_return false;
        }
        Settings changed = fake->settings;
        change(changed);
        fake->settings = changed;
        fake->error.reset();
        ++fake->saves;
        co_return true;
    }
    static MainTask<RedactionResult> redact(FakeModel* fake) {
        ++fake->redactions;
        if (std::shared_ptr<MainEvent> hold = fake->holdRedaction) co_await hold->wait();
        RedactionResult result = fake->results.empty() ? RedactionResult{} : fake->results.front();
        if (!fake->results.empty()) fake->results.pop_front();
        co_return result;
    }

    AlwaysIgnoreRules::Model model() {
        return {[this](std::function<void(Settings&)> change) { return save(this, std::move(change)); },
                [this] { return redact(this); }, [this] { return error; }};
    }
};

AlwaysIgnoreRules::Change appendingTo(std::vector<std::string> Settings::*list) {
    return [list](Settings& settings, const std::vector<std::string>& kept) {
        AlwaysIgnoreRules::appendingNew(settings.*list, kept);
    };
}

class AlwaysIgnoreRulesTest : public ::testing::Test {
protected:
    void SetUp() override { testing::qtApplication(); }
    void TearDown() override { drainMainLoop(); }

    // The outcome of a failed redaction, so a test can see the line and the retry change.
    void failOnce(AlwaysIgnoreRules& rules) {
        fake.results.push_back({0, 0, std::string(stopped)});
        rules.redact();
        drainMainLoop();
        ASSERT_TRUE(rules.canRetryRedaction());
    }

    FakeModel fake;
};

TEST_F(AlwaysIgnoreRulesTest, AnAdditionSavesTheTrimmedEntriesAndOffersTheRemoval) {
    const std::string failedLine = RedactionResult{0, 0, std::string(stopped)}.summary();
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        std::string noun;
        std::vector<std::string> Settings::*list;
        std::vector<std::string> before;
        bool refuses;
        std::vector<std::string> after;
        int saves;
        std::optional<std::string> offer;
        std::optional<std::string> footnote;
        bool retry;
    };
    const std::vector<Case> cases = {
        {"only spaces", {"  ", "\t", ""}, "website", &Settings::ignoredDomains, {}, false, {}, 0, std::nullopt,
         failedLine, true},
        {"an empty chooser", {}, "app", &Settings::ignoredBundleIDs, {}, false, {}, 0, std::nullopt, failedLine, true},
        {"a website with spaces and a tab", {"  example.com\t"}, "website", &Settings::ignoredDomains, {"a.org"}, false,
         {"a.org", "example.com"}, 1, "website", std::nullopt, false},
        {"an app already listed", {"org.gnome.Terminal"}, "app", &Settings::ignoredBundleIDs, {"org.gnome.Terminal"},
         false, {"org.gnome.Terminal"}, 1, "app", std::nullopt, false},
        {"folders, one empty and one repeated", {"/srv/a", " ", "/srv/b", "/srv/a"}, "folder", &Settings::ignoredPaths,
         {}, false, {"/srv/a", "/srv/b"}, 1, "folder", std::nullopt, false},
        {"a save refused before start-up", {"example.com"}, "website", &Settings::ignoredDomains, {}, true, {}, 0,
         std::nullopt, unavailable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake = FakeModel{};
        fake.settings.ignoredPaths.clear();
        fake.settings.*c.list = c.before;
        AlwaysIgnoreRules rules(fake.model());
        failOnce(rules);
        fake.refuses = c.refuses;

        rules.add(c.entries, c.noun, appendingTo(c.list));
        drainMainLoop();
        EXPECT_EQ(fake.settings.*c.list, c.after);
        EXPECT_EQ(fake.saves, c.saves);
        EXPECT_EQ(rules.pendingRedaction(), c.offer);
        EXPECT_EQ(rules.redactionMessage(), c.footnote);
        EXPECT_EQ(rules.canRetryRedaction(), c.retry);
        EXPECT_EQ(fake.redactions, 1) << "nothing is removed without consent";
        if (c.offer) {
            EXPECT_EQ(rules.redactionExplanation().rfind("The new " + *c.offer + " is ignored from now on", 0), 0u);
        }
    }
}

TEST_F(AlwaysIgnoreRulesTest, TheOfferRunsFromOfferedThroughRunningBackToIdle) {
    AlwaysIgnoreRules rules(fake.model());
    int changes = 0;
    QObject::connect(&rules, &AlwaysIgnoreRules::changed, [&changes] { ++changes; });

    // No match: the summary for nothing found, and no retry.
    rules.add({"example.com"}, "website", appendingTo(&Settings::ignoredDomains));
    drainMainLoop();
    ASSERT_EQ(rules.pendingRedaction(), "website");
    fake.holdRedaction = std::make_shared<MainEvent>();
    fake.results.push_back({});
    rules.redact();
    EXPECT_EQ(rules.pendingRedaction(), std::nullopt) << "the offer closes at once";
    EXPECT_TRUE(rules.isRedacting());
    drainMainLoop();
    EXPECT_TRUE(rules.isRedacting()) << "until the result arrives";
    fake.holdRedaction->set();
    fake.holdRedaction.reset();
    drainMainLoop();
    EXPECT_FALSE(rules.isRedacting());
    EXPECT_EQ(rules.redactionMessage(), RedactionResult{}.summary());
    EXPECT_EQ(rules.redactionMessage()->rfind("No raw records in the last 14 days matched. ", 0), 0u);
    EXPECT_FALSE(rules.canRetryRedaction());

    // Services stopped: the failure's summary and the retry; a successful retry hides it.
    rules.add({"/srv/private"}, "folder", appendingTo(&Settings::ignoredPaths));
    drainMainLoop();
    fake.results.push_back({0, 0, std::string(stopped)});
    rules.redact();
    drainMainLoop();
    EXPECT_EQ(rules.redactionMessage(), RedactionResult({0, 0, std::string(stopped)}).summary());
    EXPECT_TRUE(rules.canRetryRedaction());
    fake.results.push_back({3, 1, std::nullopt});
    rules.redact();
    drainMainLoop();
    EXPECT_EQ(rules.redactionMessage(), "3 window events blanked, 1 file activity row deleted. Active time is unchanged. "
                                        "Retained activity history and daily summaries are unchanged. Use Clear "
                                        "history to remove those too.");
    EXPECT_FALSE(rules.canRetryRedaction());

    // After another failure, an addition hides the retry and the line.
    failOnce(rules);
    rules.add({"org.example.Chat"}, "app", appendingTo(&Settings::ignoredBundleIDs));
    drainMainLoop();
    EXPECT_FALSE(rules.canRetryRedaction());
    EXPECT_EQ(rules.redactionMessage(), std::nullopt);

    // Two additions side by side, the second refused: "Keep it" then keeps the refusal's line.
    fake.refuses = true;
    rules.add({"b.example"}, "website", appendingTo(&Settings::ignoredDomains));
    drainMainLoop();
    EXPECT_EQ(rules.pendingRedaction(), "app") << "a refused addition makes no offer of its own";
    rules.declineRedaction();
    EXPECT_EQ(rules.pendingRedaction(), std::nullopt);
    EXPECT_EQ(rules.redactionMessage(), unavailable);
    EXPECT_EQ(fake.redactions, 4);
    EXPECT_GT(changes, 0);
}

TEST_F(AlwaysIgnoreRulesTest, ATaskOfAGoneSectionWritesNothingBack) {
    auto rules = std::make_unique<AlwaysIgnoreRules>(fake.model());
    fake.holdRedaction = std::make_shared<MainEvent>();
    rules->redact();
    drainMainLoop();
    rules.reset();
    fake.holdRedaction->set();
    drainMainLoop();
    EXPECT_EQ(fake.redactions, 1);
    EXPECT_EQ(PaneRules::tasksUnderWay(), 0) << "the call still ran to its end";
}

TEST_F(AlwaysIgnoreRulesTest, TheResetIsSavedOnlyWhenConfirmed) {
    fake.settings.ignoredDomains = {"example.com"};
    fake.settings.ignorePrivateBrowsing = false;
    fake.settings.roots = {"/srv/code"};
    AlwaysIgnoreRules rules(fake.model());

    rules.askToReset();
    EXPECT_TRUE(rules.confirmsReset());
    rules.answerReset(false);
    drainMainLoop();
    EXPECT_FALSE(rules.confirmsReset());
    EXPECT_EQ(fake.saves, 0);

    rules.askToReset();
    rules.answerReset(true);
    EXPECT_FALSE(rules.confirmsReset());
    drainMainLoop();
    EXPECT_EQ(fake.saves, 1);
    EXPECT_TRUE(fake.settings.ignoreRulesAreDefault());
    EXPECT_EQ(fake.settings.roots, std::vector<std::string>{"/srv/code"}) << "other fields stay";
    EXPECT_EQ(rules.pendingRedaction(), std::nullopt) << "a reset makes no offer";
}

TEST_F(AlwaysIgnoreRulesTest, OtherSavedExclusionsGatherTheOlderListsAndOneRemoveClearsEveryCopy) {
    Settings settings;
    settings.ignoredTitleKeywords = {"secret", "node_modules", "Zeta"};
    settings.extraPrivateMarkers = {"secret", "InPrivate"};
    settings.ignoredDirectoryNames.push_back("vendor-cache");
    settings.ignoredFileNames.push_back("notes.private");

    const std::vector<std::string> gathered = AlwaysIgnoreRules::legacyRules(settings);
    EXPECT_EQ(gathered, (std::vector<std::string>{"secret", "node_modules", "Zeta", "secret", "InPrivate",
                                                  "vendor-cache", "notes.private"}))
        << "no built-in directory or file name is gathered";
    EXPECT_EQ(AlwaysIgnoreRules::legacyTitle(gathered), "Other saved exclusions (7)") << "repeats count";
    EXPECT_EQ(AlwaysIgnoreRules::legacyRows(gathered),
              (std::vector<std::string>{"InPrivate", "Zeta", "node_modules", "notes.private", "secret", "vendor-cache"}))
        << "distinct, in plain character order";

    Settings removed = settings;
    AlwaysIgnoreRules::removeLegacyRule(removed, "secret");
    EXPECT_EQ(removed.ignoredTitleKeywords, (std::vector<std::string>{"node_modules", "Zeta"}));
    EXPECT_EQ(removed.extraPrivateMarkers, std::vector<std::string>{"InPrivate"});

    // A keyword named like a built-in directory goes; the directory rule stays.
    AlwaysIgnoreRules::removeLegacyRule(removed, "node_modules");
    EXPECT_EQ(removed.ignoredTitleKeywords, std::vector<std::string>{"Zeta"});
    EXPECT_EQ(removed.ignoredDirectoryNames.size(), settings.ignoredDirectoryNames.size());
    EXPECT_NE(std::find(removed.ignoredDirectoryNames.begin(), removed.ignoredDirectoryNames.end(), "node_modules"),
              removed.ignoredDirectoryNames.end());

    AlwaysIgnoreRules::removeLegacyRule(removed, "vendor-cache");
    AlwaysIgnoreRules::removeLegacyRule(removed, "notes.private");
    EXPECT_EQ(removed.ignoredDirectoryNames, Defaults::ignoredDirectoryNames());
    EXPECT_EQ(removed.ignoredFileNames, Defaults::ignoredFileNames());

    EXPECT_EQ(AlwaysIgnoreRules::legacyRules(Settings{}), std::vector<std::string>{}) << "only defaults: no group";
}

TEST_F(AlwaysIgnoreRulesTest, TheExplanationNamesTheKindAndTheWindow) {
    EXPECT_EQ(AlwaysIgnoreRules::redactionExplanation(std::string("folder")),
              "The new folder is ignored from now on either way. Morrowlake can also go back over the 14 days of raw "
              "records it still holds and remove everything the rule now matches — titles, addresses, documents and "
              "file names go, the time they took stays.\n\nRetained activity history and daily summaries are not "
              "altered. Use Clear history to remove those too.");
    EXPECT_EQ(AlwaysIgnoreRules::redactionExplanation(std::nullopt).rfind("The new rule is ignored", 0), 0u);
    EXPECT_EQ(AlwaysIgnoreRules::kept({" a ", "\t", "b\n", "\xC2\xA0" "c"}), (std::vector<std::string>{"a", "b\n", "c"}))
        << "spaces and tabs go, line breaks stay";
}

}  // namespace
}  // namespace morrowlake

#include <gtest/gtest.h>

#include "Core/Events/ChangeRedacting.hpp"
#include "Core/Events/RedactionResult.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Core/Settings/IgnoreRules.hpp"
#include "Support/EventFixtures.hpp"
#include "Support/RecordingLogSink.hpp"

using namespace morrowlake;

namespace {

constexpr int64_t day = 86'400;

class FakeChangeStore final : public ChangeRedacting {
public:
    int64_t deleteChanges(const std::vector<std::string>& underPaths, int64_t since) override {
        calls.push_back({underPaths, since});
        if (fails) throw std::runtime_error("changes table is locked");
        return deleted;
    }
    struct Call {
        std::vector<std::string> paths;
        int64_t since;
    };
    std::vector<Call> calls;
    int64_t deleted = 4;
    bool fails = false;
};

class EventStoreRedactionTest : public ::testing::Test, protected morrowlake::testing::EventStoreFixture {
protected:
    const int64_t now = unixSeconds(clock->now());
    const int64_t since = now - 14 * day;
    const IgnoreRules rules{{"com.ignored.app"}, {"example.com"}, {"payroll"}, {"/Users/a/work/secret/"},
                            IgnoreClasses{}, true, {}, "/Users/a"};

    int64_t window(int64_t ts, const std::string& bundleID, const WindowPayload& payload, int64_t samples = 3) {
        return insertRow(ts, EventKind::window, bundleID, WindowKey::make(bundleID, payload.title),
                         Trim::payloadJSON(payload), ts + 50, samples);
    }
    int64_t file(int64_t ts, const std::string& root, const std::string& dir,
                 std::optional<std::string> payload = std::nullopt) {
        if (!payload) payload = R"({"noisy":false,"root":")" + root + R"("})";
        return insertRow(ts, EventKind::file, "fsevents", dir, payload, ts + 899, 2);
    }
    int64_t insertRow(int64_t ts, EventKind kind, const std::string& source, std::optional<std::string> key,
                      std::optional<std::string> payload, int64_t lastTs, int64_t samples) {
        Event event;
        event.ts = ts;
        event.kind = kind;
        event.source = source;
        event.key = std::move(key);
        event.payload = std::move(payload);
        event.lastTs = lastTs;
        event.samples = samples;
        return *store.insert(event);
    }
    std::optional<Event> row(int64_t id) {
        for (const Event& e : rows())
            if (e.id == id) return e;
        return std::nullopt;
    }
};

}  // namespace

TEST_F(EventStoreRedactionTest, BlanksNewlyHiddenWindowsInPlace) {
    const int64_t threeDaysAgo = now - 3 * day;
    struct Case {
        const char* name;
        int64_t ts;
        std::string bundleID;
        WindowPayload payload;
        std::optional<HiddenReason> blankedAs;  // none: untouched
    };
    const Case cases[] = {
        {"ignored app", threeDaysAgo, "com.ignored.app", {"Secret", "Plan", "/tmp/p.txt", "https://a.org/x", std::nullopt},
         HiddenReason::app},
        {"same app, next row", threeDaysAgo + 60, "com.ignored.app", {"Secret", "Plan", std::nullopt, std::nullopt, std::nullopt},
         HiddenReason::app},
        {"ignored site", threeDaysAgo + 120, "org.mozilla.firefox", {"Firefox", "News", std::nullopt, "https://example.com/a", std::nullopt},
         HiddenReason::site},
        {"title keyword", threeDaysAgo + 180, "com.apple.Numbers", {"Numbers", "Payroll 2024", std::nullopt, std::nullopt, std::nullopt},
         HiddenReason::keyword},
        {"document in folder", threeDaysAgo + 240, "com.apple.TextEdit",
         {"TextEdit", "plan.txt", "/Users/a/work/secret/plan.txt", std::nullopt, std::nullopt}, HiddenReason::folder},
        {"visible", threeDaysAgo + 300, "com.apple.mail", {"Mail", "Inbox", std::nullopt, std::nullopt, std::nullopt},
         std::nullopt},
        {"older than since", now - 20 * day, "com.ignored.app", {"Secret", "Plan", std::nullopt, std::nullopt, std::nullopt},
         std::nullopt},
        {"already hidden", threeDaysAgo + 360, "org.mozilla.firefox",
         {"Firefox", "", std::nullopt, "https://example.com", HiddenReason::privateBrowsing}, std::nullopt},
    };
    std::vector<int64_t> ids;
    std::vector<Event> before;
    for (const auto& c : cases) ids.push_back(window(c.ts, c.bundleID, c.payload));
    const int64_t broken = insertRow(threeDaysAgo, EventKind::window, "com.ignored.app", "k", "{\"app\":1}", threeDaysAgo, 1);
    const int64_t empty = insertRow(threeDaysAgo, EventKind::window, "com.ignored.app", "k", std::nullopt, threeDaysAgo, 1);
    before = rows();

    EXPECT_EQ(store.redactWindowEvents(rules, since), 5);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Event was = before[i];
        const Event is = *row(ids[i]);
        EXPECT_EQ(is.ts, was.ts) << c.name;
        EXPECT_EQ(is.lastTs, was.lastTs) << c.name;
        EXPECT_EQ(is.samples, was.samples) << c.name;
        EXPECT_EQ(is.source, was.source) << c.name;
        if (!c.blankedAs) {
            EXPECT_EQ(is, was) << c.name;
            continue;
        }
        EXPECT_EQ(is.key, c.bundleID + "\x1f") << c.name;
        EXPECT_EQ(is.decodePayload<WindowPayload>(),
                  WindowPayload(c.payload.app, "", std::nullopt, std::nullopt, c.blankedAs))
            << c.name;
    }
    EXPECT_EQ(row(broken), before[std::size(cases)]);
    EXPECT_EQ(row(empty), before[std::size(cases) + 1]);
    EXPECT_EQ(rows().size(), before.size());  // blanked rows are not merged

    // Everything from 0 when no time is given; a second run finds nothing more.
    EXPECT_EQ(store.redactWindowEvents(rules, std::nullopt), 1);
    EXPECT_EQ(store.redactWindowEvents(rules, std::nullopt), 0);
}

TEST_F(EventStoreRedactionTest, DeletesFileRowsAtInsideAndAboveIgnoredFolders) {
    const int64_t t = now - 2 * day;
    struct Case {
        const char* name;
        int64_t id;
        bool deleted;
    };
    const Case cases[] = {
        {"the folder", file(t, "/Users/a/work", "secret"), true},
        {"inside", file(t, "/Users/a/work", "secret/x"), true},
        {"root holding it", file(t, "/Users/a/work", ""), true},
        {"folder above", file(t, "/Users/a", "work"), true},
        {"root with trailing slash", file(t, "/Users/a/work/", "secret"), true},
        {"the folder as root", file(t, "/Users/a/work/secret", ""), true},
        {"sibling with a longer name", file(t, "/Users/a/work", "secrets"), false},
        {"elsewhere", file(t, "/Users/a/other", ""), false},
        {"older than since", file(now - 20 * day, "/Users/a/work", "secret"), false},
        {"unreadable payload", file(t, "/Users/a/work", "secret", "{\"root\":1}"), false},
        {"no payload", insertRow(t, EventKind::file, "fsevents", "secret", std::nullopt, t, 1), false},
    };
    const int64_t windowRow = window(t, "com.apple.mail", {"Mail", "x", std::nullopt, std::nullopt, std::nullopt});

    EXPECT_EQ(store.deleteFileEvents(rules.folders(), since), 6);
    for (const auto& c : cases) EXPECT_EQ(!row(c.id).has_value(), c.deleted) << c.name;
    EXPECT_TRUE(row(windowRow));

    // Folders that normalise to nothing delete nothing.
    EXPECT_EQ(store.deleteFileEvents({}, std::nullopt), 0);
    EXPECT_EQ(store.deleteFileEvents({"", "   "}, std::nullopt), 0);
    EXPECT_EQ(store.deleteFileEvents({""}, std::nullopt), 0);
}

TEST_F(EventStoreRedactionTest, TildeFoldersUseTheHomeFolder) {
    morrowlake::testing::ScopedEnvironment home("HOME", "/Users/a");
    const int64_t t = now - day;
    const int64_t work = file(t, "/Users/a/work", "src");
    const int64_t other = file(t, "/Users/a/workshop", "");
    const int64_t tildeRoot = file(t, "~/work/", "docs");  // a stored root is normalised the same way
    EXPECT_EQ(store.deleteFileEvents({"~/work/"}, std::nullopt), 2);
    EXPECT_FALSE(row(work));
    EXPECT_FALSE(row(tildeRoot));
    EXPECT_TRUE(row(other));
}

TEST_F(EventStoreRedactionTest, AppliesAllStepsAndReportsFailuresWithoutThrowing) {
    const int64_t t = now - day;
    window(t, "com.ignored.app", {"Secret", "a", std::nullopt, std::nullopt, std::nullopt});
    window(t + 60, "com.ignored.app", {"Secret", "b", std::nullopt, std::nullopt, std::nullopt});
    file(t, "/Users/a/work", "secret");

    // Success, with the change store's count added to the file rows.
    {
        FakeChangeStore changes;
        const RedactionResult result = store.applyIgnoreRulesRetroactively(rules, since, &changes);
        EXPECT_EQ(result, (RedactionResult{2, 1 + 4, std::nullopt}));
        ASSERT_EQ(changes.calls.size(), 1u);
        EXPECT_EQ(changes.calls[0].paths, rules.folders());
        EXPECT_EQ(changes.calls[0].since, since);
        // A second run changes nothing more; the change store is still asked, from 0 without a time.
        changes.deleted = 0;
        EXPECT_EQ(store.applyIgnoreRulesRetroactively(rules, std::nullopt, &changes), (RedactionResult{0, 0, std::nullopt}));
        EXPECT_EQ(changes.calls[1].since, 0);
        EXPECT_EQ(store.applyIgnoreRulesRetroactively(rules, since, nullptr), (RedactionResult{}));
    }
}

TEST_F(EventStoreRedactionTest, AFailedStepStopsTheRedactionAndKeepsWhatCompleted) {
    const int64_t t = now - day;
    const std::string failure = RedactionResult::failureSentence;
    struct Case {
        const char* name;
        const char* trigger;  // makes one step's write fail
        bool changeStoreFails;
        RedactionResult expected;
        size_t changeStoreCalls;
    };
    const Case cases[] = {
        {"window step", "CREATE TRIGGER t BEFORE UPDATE ON events BEGIN SELECT RAISE(ABORT, 'no'); END", false,
         {0, 0, failure}, 0},
        {"file step", "CREATE TRIGGER t BEFORE DELETE ON events BEGIN SELECT RAISE(ABORT, 'no'); END", false,
         {2, 0, failure}, 0},
        {"change step", nullptr, true, {2, 1, failure}, 1},
    };
    for (const auto& c : cases) {
        sql("DROP TRIGGER IF EXISTS t");
        sql("DELETE FROM events");
        window(t, "com.ignored.app", {"Secret", "a", std::nullopt, std::nullopt, std::nullopt});
        window(t + 60, "com.ignored.app", {"Secret", "b", std::nullopt, std::nullopt, std::nullopt});
        const int64_t fileRow = file(t, "/Users/a/work", "secret");
        if (c.trigger) sql(c.trigger);

        morrowlake::testing::ScopedLogRecording log;
        FakeChangeStore changes;
        changes.fails = c.changeStoreFails;
        const RedactionResult result = store.applyIgnoreRulesRetroactively(rules, since, &changes);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(changes.calls.size(), c.changeStoreCalls) << c.name;
        EXPECT_EQ(row(fileRow).has_value(), c.expected.fileEvents == 0) << c.name;
        EXPECT_EQ(log.sink->messages(LogLevel::error),
                  std::vector<std::string>{"Retroactive redaction failed: <private>"})
            << c.name;
        ASSERT_EQ(log.sink->records().size(), 1u);
        EXPECT_EQ(log.sink->records()[0].category, "app");
    }
    sql("DROP TRIGGER IF EXISTS t");
}

#include "Core/Maintenance/RetroactiveRedaction.hpp"

#include <gtest/gtest.h>

#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/Changes/ChangeStore.hpp"
#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"
#include "Core/Events/WindowPayload.hpp"
#include "Core/Maintenance/RedactionResult.hpp"
#include "Support/EventFixtures.hpp"
#include "Support/RecordingLogSink.hpp"

using namespace morrowlake;

namespace {

constexpr int64_t daySeconds = 86'400;

class RetroactiveRedactionTest : public ::testing::Test, protected morrowlake::testing::EventStoreFixture {
protected:
    const int64_t now = unixSeconds(clock->now());
    const int64_t since = now - 14 * daySeconds;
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
    ChangeStore changes{database, calendar};
    RetroactiveRedaction redaction{database, clock};

    void change(int64_t bucketTs, const std::string& root, const std::string& path) {
        sql("INSERT INTO changes (bucket_ts, root, path, is_dir, here) VALUES (?, ?, ?, 1, 1)", {bucketTs, root, path});
    }
    int64_t changeCount() {
        return *database->read([](Connection& db) { return db.value<int64_t>("SELECT COUNT(*) FROM changes"); });
    }
    std::optional<Event> row(int64_t id) {
        for (const Event& e : rows())
            if (e.id == id) return e;
        return std::nullopt;
    }
};

}  // namespace

TEST_F(RetroactiveRedactionTest, BlanksNewlyHiddenWindowsInPlace) {
    const int64_t threeDaysAgo = now - 3 * daySeconds;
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
        {"older than since", now - 20 * daySeconds, "com.ignored.app", {"Secret", "Plan", std::nullopt, std::nullopt, std::nullopt},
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

    EXPECT_EQ(redaction.redactWindowEvents(rules, since), 5);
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
    EXPECT_EQ(redaction.redactWindowEvents(rules, std::nullopt), 1);
    EXPECT_EQ(redaction.redactWindowEvents(rules, std::nullopt), 0);
}

TEST_F(RetroactiveRedactionTest, DeletesFileRowsAtInsideAndAboveIgnoredFolders) {
    const int64_t t = now - 2 * daySeconds;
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
        {"older than since", file(now - 20 * daySeconds, "/Users/a/work", "secret"), false},
        {"unreadable payload", file(t, "/Users/a/work", "secret", "{\"root\":1}"), false},
        {"no payload", insertRow(t, EventKind::file, "fsevents", "secret", std::nullopt, t, 1), false},
    };
    const int64_t windowRow = window(t, "com.apple.mail", {"Mail", "x", std::nullopt, std::nullopt, std::nullopt});

    EXPECT_EQ(redaction.deleteFileEvents(rules.folders(), since), 6);
    for (const auto& c : cases) EXPECT_EQ(!row(c.id).has_value(), c.deleted) << c.name;
    EXPECT_TRUE(row(windowRow));

    // Folders that normalise to nothing delete nothing.
    EXPECT_EQ(redaction.deleteFileEvents({}, std::nullopt), 0);
    EXPECT_EQ(redaction.deleteFileEvents({"", "   "}, std::nullopt), 0);
    EXPECT_EQ(redaction.deleteFileEvents({""}, std::nullopt), 0);
}

TEST_F(RetroactiveRedactionTest, TildeFoldersUseTheHomeFolder) {
    morrowlake::testing::ScopedEnvironment home("HOME", "/Users/a");
    const int64_t t = now - daySeconds;
    const int64_t work = file(t, "/Users/a/work", "src");
    const int64_t other = file(t, "/Users/a/workshop", "");
    const int64_t tildeRoot = file(t, "~/work/", "docs");  // a stored root is normalised the same way
    EXPECT_EQ(redaction.deleteFileEvents({"~/work/"}, std::nullopt), 2);
    EXPECT_FALSE(row(work));
    EXPECT_FALSE(row(tildeRoot));
    EXPECT_TRUE(row(other));
}

TEST_F(RetroactiveRedactionTest, AppliesAllStepsWithTheChangeStore) {
    const int64_t t = now - daySeconds;
    window(t, "com.ignored.app", {"Secret", "a", std::nullopt, std::nullopt, std::nullopt});
    window(t + 60, "com.ignored.app", {"Secret", "b", std::nullopt, std::nullopt, std::nullopt});
    file(t, "/Users/a/work", "secret");
    change(t, "/Users/a/work", "secret");
    change(t, "/Users/a/work", "secret/deep");
    change(t, "/Users/a/work/secret", "");
    change(t, "/Users/a/work", "");               // above the folder: change rows keep it
    change(t, "/Users/a/work", "secrets");
    change(now - 20 * daySeconds, "/Users/a/work", "secret");  // older than since

    EXPECT_EQ(redaction.applyIgnoreRulesRetroactively(rules, since, &changes), (RedactionResult{2, 1 + 3, std::nullopt}));
    EXPECT_EQ(changeCount(), 3);
    // A second run changes nothing more.
    EXPECT_EQ(redaction.applyIgnoreRulesRetroactively(rules, since, &changes), (RedactionResult{}));
    // Without a time the change store is asked from 0; without a change store it is left out.
    EXPECT_EQ(redaction.applyIgnoreRulesRetroactively(rules, std::nullopt, nullptr), (RedactionResult{}));
    EXPECT_EQ(changeCount(), 3);
    EXPECT_EQ(redaction.applyIgnoreRulesRetroactively(rules, std::nullopt, &changes), (RedactionResult{0, 1, std::nullopt}));
    EXPECT_EQ(changeCount(), 2);
}

TEST_F(RetroactiveRedactionTest, AFailedStepStopsTheRedactionAndKeepsWhatCompleted) {
    const int64_t t = now - daySeconds;
    const std::string failure = RedactionResult::failureSentence;
    struct Case {
        const char* name;
        const char* trigger;  // makes one step's write fail
        RedactionResult expected;
    };
    const Case cases[] = {
        {"window step", "CREATE TRIGGER t BEFORE UPDATE ON events BEGIN SELECT RAISE(ABORT, 'no'); END", {0, 0, failure}},
        {"file step", "CREATE TRIGGER t BEFORE DELETE ON events BEGIN SELECT RAISE(ABORT, 'no'); END", {2, 0, failure}},
        {"change step", "CREATE TRIGGER t BEFORE DELETE ON changes BEGIN SELECT RAISE(ABORT, 'no'); END", {2, 1, failure}},
    };
    for (const auto& c : cases) {
        sql("DROP TRIGGER IF EXISTS t");
        sql("DELETE FROM events");
        sql("DELETE FROM changes");
        change(t, "/Users/a/work", "secret");
        window(t, "com.ignored.app", {"Secret", "a", std::nullopt, std::nullopt, std::nullopt});
        window(t + 60, "com.ignored.app", {"Secret", "b", std::nullopt, std::nullopt, std::nullopt});
        const int64_t fileRow = file(t, "/Users/a/work", "secret");
        sql(c.trigger);

        morrowlake::testing::ScopedLogRecording log;
        const RedactionResult result = redaction.applyIgnoreRulesRetroactively(rules, since, &changes);
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(row(fileRow).has_value(), c.expected.fileEvents == 0) << c.name;
        EXPECT_EQ(changeCount(), 1) << c.name;
        EXPECT_EQ(log.sink->messages(LogLevel::error),
                  std::vector<std::string>{"Retroactive redaction failed: <private>"})
            << c.name;
        ASSERT_EQ(log.sink->records().size(), 1u);
        EXPECT_EQ(log.sink->records()[0].category, "app");
    }
    sql("DROP TRIGGER IF EXISTS t");
}

TEST_F(RetroactiveRedactionTest, AnIgnoredRootFolderTakesEventRowsAndChangeRowsAlike) {
    // "/" holds every absolute path, for the capture rules and for both tables: whatever
    // was recorded under it since the time given goes from each, and nothing older.
    const IgnoreRules everything{{}, {}, {}, {"/"}, IgnoreClasses{}, true, {}, "/Users/a"};
    const int64_t t = now - daySeconds;
    const int64_t recent[] = {file(t, "/Users/a/work", "secret"), file(t, "/Users/a/work", ""), file(t, "/srv", "x/y"),
                            file(t, "/", "")};
    const int64_t old = file(now - 20 * daySeconds, "/Users/a/work", "src");
    const int64_t document =
        window(t, "com.apple.TextEdit", {"TextEdit", "plan.txt", "/Users/a/plan.txt", std::nullopt, std::nullopt});
    const int64_t plain = window(t, "com.apple.mail", {"Mail", "Inbox", std::nullopt, std::nullopt, std::nullopt});
    change(t, "/Users/a/work", "secret");
    change(t, "/Users/a/work", "");
    change(t, "/srv", "x/y");
    change(now - 20 * daySeconds, "/Users/a/work", "src");

    EXPECT_EQ(redaction.applyIgnoreRulesRetroactively(everything, since, &changes), (RedactionResult{1, 4 + 3, std::nullopt}));
    for (int64_t id : recent) EXPECT_FALSE(row(id)) << id;
    EXPECT_TRUE(row(old));
    EXPECT_EQ(changeCount(), 1);
    EXPECT_EQ(row(document)->decodePayload<WindowPayload>()->hidden, HiddenReason::folder);
    EXPECT_EQ(row(plain)->decodePayload<WindowPayload>()->hidden, std::nullopt);
    // Written with trailing slashes it is the same folder.
    EXPECT_EQ(redaction.deleteFileEvents({"//"}, std::nullopt), 1);
}

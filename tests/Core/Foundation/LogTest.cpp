#include "Core/Foundation/Log.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Foundation/Signposts.hpp"
#include "Platform/Linux/Journal/Journal.hpp"

namespace morrowlake {
namespace {

class CapturingSink : public LogSink {
public:
    void write(const LogRecord& record) override {
        std::lock_guard lock(mutex);
        records.push_back(record);
    }
    std::mutex mutex;
    std::vector<LogRecord> records;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { Log::setSinkForTesting(sink); }
    void TearDown() override { Log::setSinkForTesting(nullptr); }

    // Everything that leaves the process for a record: the journal fields and the stderr line.
    static std::string everythingWritten(const LogRecord& record) {
        std::string all = Log::stderrLine(record);
        for (const std::string& field : Log::journalFields(record)) all += field + "\n";
        return all;
    }

    std::shared_ptr<CapturingSink> sink = std::make_shared<CapturingSink>();
};

TEST_F(LogTest, SubsystemAndCategories) {
    EXPECT_STREQ(Log::subsystem, "com.morrowlake.app");
    EXPECT_EQ(Log::app().category(), "app");
    EXPECT_EQ(Log::database().category(), "database");
    EXPECT_EQ(Log::store().category(), "store");
    EXPECT_EQ(Log::parser().category(), "parser");
    EXPECT_EQ(Log::retention().category(), "retention");
    EXPECT_EQ(Log::registry().category(), "registry");
    EXPECT_EQ(Log::settings().category(), "settings");
    EXPECT_EQ(Log::collectors().category(), "collectors");
    EXPECT_EQ(Log::summarizer().category(), "summarizer");
    EXPECT_EQ(Log::access().category(), "access");
    EXPECT_EQ(Log::make("custom").category(), "custom");

    Log::collectors().notice("Hello");
    ASSERT_EQ(sink->records.size(), 1u);
    EXPECT_EQ(sink->records[0].subsystem, "com.morrowlake.app");
    EXPECT_EQ(sink->records[0].category, "collectors");
    EXPECT_EQ(sink->records[0].level, LogLevel::notice);
    EXPECT_EQ(sink->records[0].message, "Hello");
}

TEST_F(LogTest, RenderTable) {
    struct Case {
        const char* format;
        std::vector<LogArg> args;
        const char* rendered;
    };
    const std::string path = "/home/u/Secret Project";
    const Case cases[] = {
        {"plain text", {}, "plain text"},
        {"100%% sure", {}, "100% sure"},
        {"Opened %{private}s", {path}, "Opened <private>"},
        {"Opened %{public}s", {"settings"}, "Opened settings"},
        {"Opened %s", {path}, "Opened <private>"},
        {"Opened %@", {path}, "Opened <private>"},
        {"Kind %{public}@", {"window"}, "Kind window"},
        {"%d rows", {5}, "5 rows"},
        {"%ld rows, %lld bytes, %u files", {5L, 1234567890123LL, 7u}, "5 rows, 1234567890123 bytes, 7 files"},
        {"%{public}d of %{public}d", {2, 3}, "2 of 3"},
        {"took %.1f s", {2.345}, "took 2.3 s"},
        {"took %{public}.3f s", {0.5}, "took 0.500 s"},
        {"took %f", {1.5}, "took 1.500000"},
        {"count %{private}d", {42}, "count <private>"},
        {"Could not restrict %{private}s: %{private}s", {path, "Permission denied"}, "Could not restrict <private>: <private>"},
        {"missing %d and %s", {1}, "missing 1 and "},
        {"extra", {1, 2}, "extra"},
        {"unfinished %", {1}, "unfinished %"},
        {"hex %{public}x", {255}, "hex ff"},
        {"%{public, private}s", {"x"}, "<private>"},
        {"%{sensitive}s", {"x"}, "<private>"},
        {"%{public}s%{public}s", {"a", "b"}, "ab"},
    };
    for (const Case& c : cases) {
        // Through the initializer_list interface, as callers use it.
        std::string rendered;
        switch (c.args.size()) {
            case 0: rendered = Log::render(c.format, {}); break;
            case 1: rendered = Log::render(c.format, {c.args[0]}); break;
            case 2: rendered = Log::render(c.format, {c.args[0], c.args[1]}); break;
            case 3: rendered = Log::render(c.format, {c.args[0], c.args[1], c.args[2]}); break;
        }
        EXPECT_EQ(rendered, c.rendered) << c.format;
    }
}

TEST_F(LogTest, NothingPrivateLeavesTheProcess) {
    const std::string secretPath = "/home/u/Clients/Acme Merger/plan.md";
    const std::string secretTitle = "Salary negotiation – draft";
    const std::string token = "tok_3f9a8b7c6d5e";
    Log::app().error("Could not open %{private}s (%{public}d): %s", {secretPath, 13, secretTitle});
    Log::access().notice("Token %@ for %{private}@", {token, secretTitle});
    Log::retention().fault("Purged %{public}d rows of %{private}s", {17, secretPath});
    ASSERT_EQ(sink->records.size(), 3u);

    EXPECT_EQ(sink->records[0].message, "Could not open <private> (13): <private>");
    EXPECT_EQ(sink->records[1].message, "Token <private> for <private>");
    EXPECT_EQ(sink->records[2].message, "Purged 17 rows of <private>");
    for (const LogRecord& record : sink->records) {
        std::string written = everythingWritten(record);
        EXPECT_EQ(written.find(secretPath), std::string::npos) << written;
        EXPECT_EQ(written.find(secretTitle), std::string::npos) << written;
        EXPECT_EQ(written.find(token), std::string::npos) << written;
        EXPECT_EQ(written.find("Acme"), std::string::npos) << written;
        for (const LogComponent& component : record.components) {
            if (component.isPrivate) {
                EXPECT_FALSE(component.text.has_value());
                EXPECT_FALSE(component.number.has_value());
            }
        }
    }
}

TEST_F(LogTest, ComponentsForReadingBack) {
    Log::database().notice("Opened %{private}s with %{public}d rows in %.1f s, %{public}s", {"/p", 3, 0.25, "ok"});
    ASSERT_EQ(sink->records.size(), 1u);
    const LogRecord& record = sink->records[0];
    EXPECT_EQ(record.format, "Opened %{private}s with %{public}d rows in %.1f s, %{public}s");
    ASSERT_EQ(record.components.size(), 4u);
    EXPECT_EQ(record.components[0], (LogComponent{"Opened ", "%{private}s", std::nullopt, std::nullopt, true}));
    EXPECT_EQ(record.components[1], (LogComponent{" with ", "%{public}d", std::nullopt, 3.0, false}));
    EXPECT_EQ(record.components[2], (LogComponent{" rows in ", "%.1f", std::nullopt, 0.25, false}));
    EXPECT_EQ(record.components[3], (LogComponent{" s, ", "%{public}s", std::string("ok"), std::nullopt, false}));

    auto components = Log::components("done %d.", {1});
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[1], (LogComponent{".", "", std::nullopt, std::nullopt, false}));
    EXPECT_EQ(Log::components("no arguments", {}).size(), 1u);
}

TEST_F(LogTest, ACaughtFailureKeepsItsReasonPrivatelyAndItsTypePublicly) {
    auto failure = std::make_exception_ptr(MorrowlakeError("/home/someone/secret.db is locked"));
    Log::collectors().failure("Could not import Codex activity; read position retained for retry", failure);
    Log::collectors().failure("Could not record a session event: %{private}s", failure, LogLevel::notice);
    Log::collectors().failure("Could not save", std::make_exception_ptr(42));
    Log::collectors().failure("Could not persist status for %{public}s", {"wifi"}, failure);
    Log::collectors().failure("100%% of %{public}s: %{private}s", {"wifi"}, failure);
    ASSERT_EQ(sink->records.size(), 5u);

    const LogRecord& plain = sink->records[0];
    EXPECT_EQ(plain.level, LogLevel::error);
    EXPECT_EQ(plain.format, "Could not import Codex activity; read position retained for retry: %{private}s");
    EXPECT_EQ(plain.message, "Could not import Codex activity; read position retained for retry: <private>");
    EXPECT_EQ(plain.extraFields, (std::vector<std::pair<std::string, std::string>>{
                                     {"MORROWLAKE_FAILURE_TYPE", "MorrowlakeError"}}));
    EXPECT_EQ(everythingWritten(plain).find("secret"), std::string::npos);

    const LogRecord& placed = sink->records[1];
    EXPECT_EQ(placed.level, LogLevel::notice);
    EXPECT_EQ(placed.format, "Could not record a session event: %{private}s");
    EXPECT_EQ(placed.message, "Could not record a session event: <private>");

    EXPECT_EQ(sink->records[2].extraFields.at(0).second, "int");
    EXPECT_EQ(sink->records[3].message, "Could not persist status for wifi: <private>");
    EXPECT_EQ(sink->records[4].message, "100% of wifi: <private>");
    EXPECT_EQ(sink->records[4].components.back().placeholder, "%{private}s");
    EXPECT_TRUE(sink->records[4].components.back().isPrivate);
}

TEST_F(LogTest, JournalFields) {
    Log::settings().notice("Installed %{public}d hooks into %{private}s", {4, "/home/u/.claude/settings.json"});
    ASSERT_EQ(sink->records.size(), 1u);
    std::vector<std::string> fields = Log::journalFields(sink->records[0]);
    auto has = [&](const std::string& field) { return std::find(fields.begin(), fields.end(), field) != fields.end(); };
    EXPECT_TRUE(has("MESSAGE=Installed 4 hooks into <private>"));
    EXPECT_TRUE(has("PRIORITY=5"));
    EXPECT_TRUE(has("MORROWLAKE_SUBSYSTEM=com.morrowlake.app"));
    EXPECT_TRUE(has("MORROWLAKE_CATEGORY=settings"));
    EXPECT_TRUE(has("MORROWLAKE_LEVEL=notice"));
    EXPECT_TRUE(has("MORROWLAKE_FORMAT=Installed %{public}d hooks into %{private}s"));
    EXPECT_TRUE(has("MORROWLAKE_ARGUMENTS=[4.0,null]"));
    EXPECT_TRUE(has("SYSLOG_PID=" + std::to_string(::getpid())));
    EXPECT_TRUE(std::any_of(fields.begin(), fields.end(), [](const std::string& f) { return f.starts_with("SYSLOG_IDENTIFIER="); }));

    auto priorityOf = [](LogLevel level) {
        LogRecord r;
        r.level = level;
        for (const std::string& f : Log::journalFields(r)) {
            if (f.starts_with("PRIORITY=")) return f.substr(9);
        }
        return std::string();
    };
    EXPECT_EQ(priorityOf(LogLevel::debug), "7");
    EXPECT_EQ(priorityOf(LogLevel::info), "6");
    EXPECT_EQ(priorityOf(LogLevel::notice), "5");
    EXPECT_EQ(priorityOf(LogLevel::error), "3");
    EXPECT_EQ(priorityOf(LogLevel::fault), "2");
}

TEST_F(LogTest, StderrLine) {
    LogRecord record;
    record.subsystem = "com.morrowlake.app";
    record.category = "app";
    record.level = LogLevel::error;
    record.message = "Something failed: <private>";
    record.date = std::chrono::system_clock::time_point(std::chrono::seconds(1741064767));
    std::string line = Log::stderrLine(record);
    EXPECT_TRUE(line.starts_with("2025-03-04T05:06:07.000Z ")) << line;
    EXPECT_NE(line.find("[" + std::to_string(::getpid()) + "] com.morrowlake.app:app error: Something failed: <private>\n"),
              std::string::npos)
        << line;
}

TEST_F(LogTest, FallsBackToStderrWithoutAJournal) {
    if (platform::journal::isReachable()) GTEST_SKIP() << "a journal runs here";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        Log::setSinkForTesting(nullptr);
        Log::app().notice("Fallback line %{public}d for %{private}s", {7, "/very/secret/path"});
        Log::app().debug("A debug line stays out by default");
        ::_exit(0);
    }
    ::close(out[1]);
    std::string captured;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) captured.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(captured.find("com.morrowlake.app:app notice: Fallback line 7 for <private>\n"), std::string::npos) << captured;
    EXPECT_EQ(captured.find("secret"), std::string::npos);
    EXPECT_EQ(captured.find("debug line"), std::string::npos);
    EXPECT_NE(captured.find("[" + std::to_string(child) + "]"), std::string::npos) << captured;
}

TEST_F(LogTest, SignpostIntervalsLogInCategoryPerf) {
    EXPECT_STREQ(Signposts::Name::retention, "retention");
    EXPECT_EQ(Signposts::perf().logger().category(), "perf");
    uint64_t identifier = 0;
    {
        auto interval = Signposts::perf().beginInterval(Signposts::Name::retention);
        identifier = interval.identifier();
        EXPECT_EQ(interval.name(), "retention");
        EXPECT_FALSE(interval.isEnded());
    }  // ends on the way out
    ASSERT_EQ(sink->records.size(), 2u);
    const LogRecord& begin = sink->records[0];
    const LogRecord& end = sink->records[1];
    EXPECT_EQ(begin.category, "perf");
    EXPECT_EQ(end.category, "perf");
    EXPECT_EQ(begin.message, "begin retention (" + std::to_string(identifier) + ")");
    EXPECT_TRUE(end.message.starts_with("end retention (" + std::to_string(identifier) + ") after ")) << end.message;
    auto field = [](const LogRecord& record, const std::string& name) {
        for (const auto& [key, value] : record.extraFields) {
            if (key == name) return value;
        }
        return std::string();
    };
    EXPECT_EQ(field(begin, "MORROWLAKE_SIGNPOST"), "begin");
    EXPECT_EQ(field(end, "MORROWLAKE_SIGNPOST"), "end");
    EXPECT_EQ(field(end, "MORROWLAKE_SIGNPOST_NAME"), "retention");
    EXPECT_EQ(field(end, "MORROWLAKE_SIGNPOST_ID"), std::to_string(identifier));
    std::vector<std::string> fields = Log::journalFields(end);
    EXPECT_NE(std::find(fields.begin(), fields.end(), "MORROWLAKE_SIGNPOST=end"), fields.end());
}

TEST_F(LogTest, SignpostIntervalEndsExactlyOnce) {
    {
        auto interval = Signposts::perf().beginInterval("pass");
        interval.end();
        interval.end();
        EXPECT_TRUE(interval.isEnded());
        auto moved = std::move(interval);
        EXPECT_TRUE(moved.isEnded());
    }
    EXPECT_EQ(sink->records.size(), 2u);
    sink->records.clear();
    try {
        auto interval = Signposts::perf().beginInterval(Signposts::Name::retention);
        throw std::runtime_error("failed run");
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(sink->records.size(), 2u);
    EXPECT_TRUE(sink->records[1].message.starts_with("end retention"));
}

TEST_F(LogTest, ConcurrentLoggingIsSafe) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) Log::store().info("thread %{public}d line %{public}d", {t, i});
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(sink->records.size(), 1600u);
}

}  // namespace
}  // namespace morrowlake

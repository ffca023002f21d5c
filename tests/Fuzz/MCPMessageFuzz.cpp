// libFuzzer target: one JSON-RPC line through the MCP handler's classification, the tool it
// names and the reply, over a small fixture database opened read-only as the tool opens it.
// Nothing may crash, leak or throw out of the handler, and every reply is one compact
// JSON-RPC 2.0 line: a result or an error with an integer code and a message.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <nlohmann/json.hpp>

#include "Access/AccessQueries.hpp"
#include "Access/AccessSettingsBox.hpp"
#include "Access/MCPHandler.hpp"
#include "Core/Database/Connection.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Settings/AccessConsentStore.hpp"
#include "tests/Fuzz/FuzzFolder.hpp"

using namespace morrowlake;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// 2024-04-05 15:00 UTC, the fixtures' today.
constexpr int64_t now = 1712329200;

// A few rows of each kind the tools read: days, activity, changes, agent work, a thread.
void storeRows(Database& database) {
    ExternalAccessSettings consent;
    consent.enabled = true;
    AccessConsentStore(database.writer()).save(consent, Instant(std::chrono::seconds(now)));
    database.write([](Connection& db) {
        for (int day = 1; day <= 5; ++day) {
            const std::string date = "2024-04-0" + std::to_string(day);
            db.execute("INSERT INTO days (date, status, day_note, active_minutes) VALUES (?, 'done', 'notes', 90)",
                       {date});
            const int64_t morning = now - (5 - day) * 86400 - 6 * 3600;
            db.execute("INSERT INTO events (ts, kind, source, key) VALUES (?, 'session', 'presence', 'active_start')",
                       {morning});
            db.execute("INSERT INTO events (ts, kind, source, payload, last_ts, samples) VALUES (?, 'window', "
                       "'org.example.Editor', '{\"app\":\"Editor\",\"title\":\"main.c\"}', ?, 3)",
                       {morning + 60, morning + 3600});
            db.execute("INSERT INTO events (ts, kind, source, key, last_ts) VALUES (?, 'prompt', 'claude', "
                       "'/home/me/code', ?)",
                       {morning + 120, morning + 600});
            db.execute("INSERT INTO events (ts, kind, source, key) VALUES (?, 'session', 'presence', 'active_end')",
                       {morning + 4 * 3600});
            db.execute("INSERT INTO changes (bucket_ts, root, path, here, away, agent) VALUES (?, '/home/me/code', "
                       "'src/main.c', 4, 1, 2)",
                       {morning + 300});
            db.execute("INSERT INTO agent_work (tool, workdir, session_id, start_ts, end_ts, last_ts, prompts) "
                       "VALUES ('claude', '/home/me/code', 's1', ?, ?, ?, 2)",
                       {morning + 100, morning + 1800, morning + 1800});
        }
        db.execute("INSERT INTO threads (id, name, status, last_active) VALUES ('t1', 'Thread one', 'active', "
                   "'2024-04-04')");
        db.execute("INSERT INTO thread_days (thread_id, date) VALUES ('t1', '2024-04-04')");
    });
}

struct Fixture {
    asio::io_context io;
    std::shared_ptr<MCPHandler> handler;
};
Fixture* fixture = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixture = new Fixture;
    const std::filesystem::path file = fuzz::folder() / "morrowlake.sqlite";
    storeRows(*Database::open(file, std::nullopt));

    std::shared_ptr<Database> database = Database::openReadOnly(file, std::nullopt);
    auto clock = std::make_shared<FixedClock>(Instant(std::chrono::seconds(now)));
    AccessQueries queries(database, std::make_shared<AccessSettingsBox>(database), clock,
                          Calendar::inTimeZone("Europe/Berlin"), RootAvailability::all());
    const ActorContext context = ActorContext::make(fixture->io.get_executor(), fixture->io.get_executor());
    fixture->handler = std::make_shared<MCPHandler>(context, queries, nullptr, "fuzz", "fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);
    bool done = false;
    std::optional<std::string> reply;
    asio::co_spawn(fixture->io, fixture->handler->respond(message),
                   [&](std::exception_ptr failure, std::optional<std::string> answer) {
                       check(!failure);  // the handler never throws
                       reply = std::move(answer);
                       done = true;
                   });
    fixture->io.restart();
    fixture->io.run();
    check(done);
    if (!reply) return 0;

    check(reply->find('\n') == std::string::npos);
    const nlohmann::json value = nlohmann::json::parse(*reply, nullptr, false);
    check(!value.is_discarded() && value.is_object());
    check(value.value("jsonrpc", "") == "2.0");
    check(value.contains("id"));
    check(value.contains("result") != value.contains("error"));
    if (value.contains("error")) {
        const nlohmann::json& error = value["error"];
        check(error.is_object() && error.contains("code") && error["code"].is_number_integer());
        check(error.contains("message") && error["message"].is_string());
    }
    return 0;
}

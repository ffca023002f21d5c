// Serves MCP over the standard streams from the data folder named by MORROWLAKE_HOME, as the
// command-line tool's `mcp` command does, or over the loopback HTTP API as the application
// does, so the official SDK can talk to it as a client; the same client then talks to the tool.
//   MCPInteropHost seed FOLDER on|off   a fixture folder: key file, database, consent, a few days
//   MCPInteropHost stdio                serve MORROWLAKE_HOME until standard input ends
//   MCPInteropHost http                 serve MORROWLAKE_HOME on a port of the system's choice,
//                                       token MORROWLAKE_INTEROP_TOKEN; prints "READY <port>",
//                                       stops when standard input ends
//   MCPInteropHost log FOLDER           the folder's access-log rows, one JSON object a line
//   MCPInteropHost expected             the texts, tool names and the tool's version the client
//                                       should see, as JSON
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include "Access/AccessJSON.hpp"
#include "Access/AccessLogStore.hpp"
#include "Access/AccessSettingsBox.hpp"
#include "Access/HTTPRouter.hpp"
#include "Access/LocalHTTPServer.hpp"
#include "Access/MCPHandler.hpp"
#include "Access/MCPServer.hpp"
#include "Access/MCPTools.hpp"
#include "Core/Calendar/Calendar.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Diagnostics/DiagnosticInputs.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/AccessConsentStore.hpp"

using namespace morrowlake;

namespace {

int seed(const std::filesystem::path& folder, bool accessOn) {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    const AppPaths paths(folder);
    const DatabaseKey key = DatabaseKey::random();
    ContainerKeyFile(folder).save(key);
    auto database = Database::open(paths.databaseURL(), key);
    ExternalAccessSettings consent;
    consent.enabled = accessOn;
    AccessConsentStore(database->writer()).save(consent, SystemClock::shared()->now());
    database->write([](Connection& db) {
        for (const char* date : {"2025-03-01", "2025-03-02", "2025-03-03"}) {
            db.execute("INSERT INTO days (date, status, day_note) VALUES (?, 'pending', 'A note about work')",
                       {std::string(date)});
        }
    });
    return 0;
}

int serve() {
    const AppPaths paths = AppPaths::live();
    const std::optional<DatabaseKey> key = ContainerKeyFile(paths.container()).load();
    auto database = Database::openReadOnly(paths.databaseURL(), key);
    auto box = std::make_shared<AccessSettingsBox>(database);
    std::shared_ptr<const Clock> clock = SystemClock::shared();
    AccessQueries queries(database, box, clock, Calendar::current(), RootAvailability::all());
    std::shared_ptr<AccessLogStore> log;
    try {
        log = std::make_shared<AccessLogStore>(paths.databaseURL(), key, clock);
    } catch (const std::exception& error) {
        MCPServer::note(std::string("no access log: ") + error.what());
    }
    asio::io_context io;
    asio::thread_pool blocking(4);
    ActorContext context{io.get_executor(), blocking.get_executor(), nullptr};
    auto handler = std::make_shared<MCPHandler>(context, queries, log, "mcp", "interop");
    MCPServer server(handler);
    MCPServer::note("serving " + paths.databaseURL().string());
    std::exception_ptr failure;
    asio::co_spawn(io, server.run(), [&](std::exception_ptr error) { failure = error; });
    io.run();
    blocking.join();
    if (failure) std::rethrow_exception(failure);
    return 0;
}

// Runs one operation on the io thread and waits for it.
void await(asio::io_context& io, asio::awaitable<void> operation) {
    std::promise<void> done;
    auto future = done.get_future();
    asio::co_spawn(io, std::move(operation), [&](std::exception_ptr failure) {
        if (failure) {
            done.set_exception(failure);
        } else {
            done.set_value();
        }
    });
    future.get();
}

int serveHTTP() {
    const char* token = std::getenv("MORROWLAKE_INTEROP_TOKEN");
    const AppPaths paths = AppPaths::live();
    const std::optional<DatabaseKey> key = ContainerKeyFile(paths.container()).load();
    auto database = Database::openReadOnly(paths.databaseURL(), key);
    auto box = std::make_shared<AccessSettingsBox>(database);
    std::shared_ptr<const Clock> clock = SystemClock::shared();
    AccessQueries queries(database, box, clock, Calendar::current(), RootAvailability::all());
    auto log = std::make_shared<AccessLogStore>(paths.databaseURL(), key, clock);

    asio::io_context io;
    auto work = asio::make_work_guard(io);
    asio::thread_pool blocking(4);
    const ActorContext context = ActorContext::make(io.get_executor(), blocking.get_executor());
    auto handler = std::make_shared<MCPHandler>(context, queries, log, "http", "interop");
    HTTPRouter router(queries, token ? std::optional<std::string>(token) : std::nullopt, 0, log);
    auto server = std::make_shared<LocalHTTPServer>(context, router, handler, 0);
    std::thread runner([&io] { io.run(); });
    int status = 0;
    try {
        await(io, server->start());
        std::printf("READY %lld\n", static_cast<long long>(*server->port()));
        std::fflush(stdout);
        char ignored[256];
        while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
        }
        await(io, server->stop());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MCPInteropHost: %s\n", error.what());
        status = 1;
    }
    work.reset();
    io.stop();
    runner.join();
    blocking.join();
    return status;
}

int printLog(const std::filesystem::path& folder) {
    const AppPaths paths(folder);
    auto database = Database::openReadOnly(paths.databaseURL(), ContainerKeyFile(folder).load());
    for (const AccessLogEntry& entry : AccessLogStore::recent(*database, AccessLogStore::maxRows)) {
        std::printf("%s\n", AccessJSON::dump(entry.json(), false).c_str());
    }
    return 0;
}

int printExpected() {
    JSONValue::Array tools;
    JSONValue::Array dispatched;
    for (const MCPTool& tool : MCPTools::all()) {
        tools.push_back(tool.name);
        if (MCPHandler::dispatches(tool.name)) dispatched.push_back(tool.name);
    }
    JSONValue::Array routes;
    for (const HTTPRoute& route : HTTPRouter::routes()) {
        if (HTTPRouter::dispatches(route.operationID)) routes.push_back(route.operationID);
    }
    const JSONValue expected = JSONValue::object({
        {"accessOffParagraph", MCPTools::accessOffParagraph()},
        // The tool reports its build's version ("development" for a build without one).
        {"buildVersion", DiagnosticInputs::thisBuild("").version},
        {"dispatched", dispatched},
        {"dispatchedRoutes", routes},
        {"instructions", MCPTools::instructions()},
        {"tools", tools},
    });
    std::printf("%s\n", expected.jsonString(false).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "seed" && argc == 4) return seed(argv[2], std::strcmp(argv[3], "on") == 0);
        if (mode == "stdio" && argc == 2) return serve();
        if (mode == "http" && argc == 2) return serveHTTP();
        if (mode == "log" && argc == 3) return printLog(argv[2]);
        if (mode == "expected" && argc == 2) return printExpected();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MCPInteropHost: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s seed FOLDER on|off | stdio | http | log FOLDER | expected\n", argv[0]);
    return 2;
}

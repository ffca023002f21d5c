#pragma once

#include <QObject>

#include <asio/any_io_executor.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Access/AccessLogStore.hpp"
#include "Access/AccessTokenStore.hpp"
#include "App/Access/AccessServer.hpp"
#include "App/Shell/KeyedTask.hpp"
#include "App/Shell/Observed.hpp"
#include "App/Shell/MainTask.hpp"
#include "Core/Concurrency/ActorContext.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

class AccessSettingsBox;
class Database;
class ServiceThreads;

// The main-thread holder of external access: owns the loopback server for the life of the
// process and holds what the settings views show about it. No lock: each apply, new token and
// stop is a request of its keyed task, and a newer one drops what an older one brings back.
class AccessBox : public QObject {
    Q_OBJECT
public:
    using ServerFactory = std::function<std::shared_ptr<AccessServer>(const AccessServerParts&)>;

    static constexpr double serverReadTimeout = 5;
    static constexpr int64_t serverMaxConnections = 32;

    // The login keyring's token store, threads of the box's own and the live server.
    AccessBox();
    // Keyring calls run on `blocking`; `makeServer` builds each server.
    AccessBox(std::shared_ptr<AccessTokenProviding> tokens, asio::any_io_executor blocking, ServerFactory makeServer);
    ~AccessBox() override;

    // LocalHTTPServer over the access queries, the access log and the MCP bridge, its actors on
    // `context`.
    static ServerFactory liveServer(ActorContext context);

    Observed<std::optional<std::string>> token{[this] { Q_EMIT changed(); }};
    Observed<bool> isRevealingToken{[this] { Q_EMIT changed(); }, false};
    Observed<bool> isHTTPRunning{[this] { Q_EMIT changed(); }, false};
    Observed<bool> isStarting{[this] { Q_EMIT changed(); }, false};
    Observed<std::optional<int>> boundPort{[this] { Q_EMIT changed(); }};
    Observed<std::optional<std::string>> lastError{[this] { Q_EMIT changed(); }};
    Observed<std::vector<AccessLogEntry>> recent{[this] { Q_EMIT changed(); }};

    // Empty while no token is loaded; the token while revealed; else its masked form.
    std::optional<std::string> maskedToken() const;

    const std::shared_ptr<AccessServer>& server() const { return server_; }
    const std::shared_ptr<AccessTokenProviding>& tokens() const { return tokens_; }
    int64_t generation() const { return static_cast<int64_t>(requests_.generation()); }
    const std::shared_ptr<AccessSettingsBox>& consent() const { return consent_; }
    // The settings last applied; none before the first apply.
    const std::optional<ExternalAccessSettings>& applied() const { return applied_; }

    // What a server is built over: the open database (none before start-up: no server) and the clock.
    struct Store {
        std::shared_ptr<Database> database;
        std::shared_ptr<const Clock> clock;
    };
    // Makes the server match `settings`: starts it, restarts it on another port or with a new
    // token, or stops it. The consent holder takes the settings first, so a running server
    // obeys narrowed scopes from the next request on.
    MainTask<void> apply(ExternalAccessSettings settings, Store store);
    // Fills `token` from the keyring without creating one, only while the applied access is on.
    MainTask<void> loadToken();
    // Stops the server and replaces the token; the caller re-applies to start it again.
    MainTask<void> regenerateToken();
    // Stops and forgets the server.
    MainTask<void> stopServer();
    // Deletes the access log and empties `recent`; a failed deletion keeps `recent`, and without
    // a database nothing happens.
    MainTask<void> clearLog(std::shared_ptr<Database> database);
    // Reads the newest `limit` log entries into `recent` on the blocking pool; a failed read
    // keeps `recent` as it was and logs why.
    MainTask<void> reloadRecent(std::shared_ptr<Database> database, int limit = recentLimit);

    static constexpr int recentLimit = 12;

    // Takes the server out and resets the server fields; the caller stops what it gets back.
    std::shared_ptr<AccessServer> clearServerState();

    // A keyring call on the blocking pool with the box's token store; resumes on the main thread.
    // Callers pass capture-free calls: g++ 12 destroys a capturing temporary inside co_await twice.
    template <typename F>
    MainTask<std::invoke_result_t<F, AccessTokenProviding&>> offMainActor(F call);

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<ServiceThreads> ownThreads_;  // first: the server's executors outlive it
    std::shared_ptr<AccessTokenProviding> tokens_;
    asio::any_io_executor blocking_;
    ServerFactory makeServer_;
    std::shared_ptr<AccessServer> server_;
    using Request = KeyedTask<int64_t>::Run;
    // Runs `body` as the newest request and returns once it has ended, current or not.
    MainTask<void> request(std::function<MainTask<void>(Request)> body);
    static MainTask<void> ending(std::function<MainTask<void>(Request)> body, Request run, std::shared_ptr<MainEvent> done);
    MainTask<void> applyAs(ExternalAccessSettings settings, Store store, Request run);
    MainTask<void> regenerateAs(Request run);
    int64_t requested_ = 0;
    KeyedTask<int64_t> requests_;
    std::optional<ExternalAccessSettings> applied_;
    std::shared_ptr<AccessSettingsBox> consent_;
};

}  // namespace morrowlake

#include "App/Shell/ServiceThreads.hpp"

namespace morrowlake {

template <typename F>
MainTask<std::invoke_result_t<F, AccessTokenProviding&>> AccessBox::offMainActor(F call) {
    return offMainThread(blocking_, [tokens = tokens_, call = std::move(call)] { return call(*tokens); });
}

}  // namespace morrowlake

#include "App/Access/AccessBox.hpp"

#include <QPointer>

#include "Access/AccessSettingsBox.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Settings/ExternalAccess.hpp"

namespace morrowlake {

AccessBox::AccessBox() : ownThreads_(std::make_unique<ServiceThreads>(2, 1)) {
    tokens_ = std::make_shared<AccessTokenStore>();
    blocking_ = ownThreads_->blocking();
    makeServer_ = liveServer(ownThreads_->context());
}

AccessBox::AccessBox(std::shared_ptr<AccessTokenProviding> tokens, asio::any_io_executor blocking,
                     ServerFactory makeServer)
    : tokens_(std::move(tokens)), blocking_(std::move(blocking)), makeServer_(std::move(makeServer)) {}

AccessBox::~AccessBox() = default;

AccessBox::ServerFactory AccessBox::liveServer(ActorContext context) {
    return [context](const AccessServerParts& parts) -> std::shared_ptr<AccessServer> {
        return makeLiveAccessServer(context, parts, serverReadTimeout, serverMaxConnections);
    };
}

std::optional<std::string> AccessBox::maskedToken() const {
    const auto& held = token.get();
    if (!held || held->empty()) return std::nullopt;
    if (isRevealingToken) return *held;
    return ExternalAccess::maskToken(*held);
}

std::shared_ptr<AccessServer> AccessBox::clearServerState() {
    std::shared_ptr<AccessServer> old = std::exchange(server_, nullptr);
    isHTTPRunning = false;
    isStarting = false;
    boundPort = std::nullopt;
    lastError = std::nullopt;
    return old;
}

MainTask<void> AccessBox::request(std::function<MainTask<void>(Request)> body) {
    auto done = std::make_shared<MainEvent>();
    requests_.start(++requested_, [body = std::move(body), done](int64_t, Request run) { return ending(body, std::move(run), done); });
    co_await done->wait();
}

MainTask<void> AccessBox::ending(std::function<MainTask<void>(Request)> body, Request run, std::shared_ptr<MainEvent> done) {
    MainTask<void> running = body(std::move(run));
    co_await std::move(running);
    done->set();
}

MainTask<void> AccessBox::apply(ExternalAccessSettings settings, Store store) {
    applied_ = settings;
    if (!consent_) consent_ = std::make_shared<AccessSettingsBox>(settings, false);
    consent_->update(settings, false);
    // Named, not a temporary in the await: GCC 12 destroys such a temporary's captures twice.
    MainTask<void> requesting = request([this, settings, store](Request run) { return applyAs(settings, store, std::move(run)); });
    co_await std::move(requesting);
}

MainTask<void> AccessBox::applyAs(ExternalAccessSettings settings, Store store, Request run) {
    if (!run.isCurrent()) co_return;
    std::shared_ptr<Database> database = store.database;
    if (!settings.enabled || !settings.httpEnabled || !database) {
        if (auto old = clearServerState()) co_await old->stop();
        co_return;
    }
    if (isHTTPRunning && boundPort == std::optional<int>(settings.httpPort)) co_return;

    if (auto old = clearServerState()) co_await old->stop();
    if (!run.isCurrent()) co_return;

    isStarting = true;
    lastError = std::nullopt;

    std::exception_ptr failure;
    try {
        std::string fresh = co_await offMainActor([](AccessTokenProviding& tokens) { return tokens.ensureToken(); });
        if (!run.isCurrent()) co_return;
        token = std::optional<std::string>(fresh);

        std::shared_ptr<AccessServer> built =
            makeServer_(AccessServerParts{database, consent_, store.clock, fresh, settings.httpPort});
        server_ = built;
        co_await built->start();
        if (!run.isCurrent()) {
            // Started for a choice that has been replaced meanwhile.
            co_await built->stop();
            co_return;
        }
        auto port = built->port();
        boundPort = port ? std::optional<int>(static_cast<int>(*port)) : std::optional<int>(settings.httpPort);
        isHTTPRunning = true;
        isStarting = false;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    if (!run.isCurrent()) co_return;
    std::string description = describe(failure);
    lastError = std::optional<std::string>(description);
    isHTTPRunning = false;
    isStarting = false;
    if (auto held = std::exchange(server_, nullptr)) co_await held->stop();
    Log::access().error("Could not start the local API: %{private}s", {description});
}

MainTask<void> AccessBox::loadToken() {
    if (!applied_ || !applied_->enabled) co_return;
    // Not a request of its own: any request started meanwhile makes the read stale.
    const std::uint64_t mine = requests_.generation();
    std::optional<std::string> read;
    try {
        read = co_await offMainActor([](AccessTokenProviding& tokens) { return tokens.token(); });
    } catch (...) {
        Log::access().failure("Could not read the local API token", std::current_exception());
    }
    if (requests_.generation() == mine) token = read;
}

MainTask<void> AccessBox::regenerateToken() {
    MainTask<void> requesting = request([this](Request run) { return regenerateAs(std::move(run)); });
    co_await std::move(requesting);
}

MainTask<void> AccessBox::regenerateAs(Request run) {
    if (!run.isCurrent()) co_return;
    if (auto old = clearServerState()) co_await old->stop();
    QPointer<AccessBox> self(this);
    try {
        std::string fresh = co_await offMainActor([](AccessTokenProviding& tokens) { return tokens.regenerate(); });
        if (run.isCurrent()) {
            token = std::optional<std::string>(fresh);
            isRevealingToken = false;
        }
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        if (self) self->lastError = std::optional<std::string>(describe(failure));
        Log::access().failure("Could not replace the local API token", failure);
    }
}

MainTask<void> AccessBox::stopServer() {
    requests_.cancel();
    if (auto old = clearServerState()) co_await old->stop();
}

MainTask<void> AccessBox::clearLog(std::shared_ptr<Database> database) {
    if (!database) co_return;
    AccessLogStore store(*database, SystemClock::shared());
    try {
        auto clear = [store] { return store.clear(); };  // named: see offMainActor
        co_await offMainThread(blocking_, std::move(clear));
    } catch (...) {
        // The list stays: an empty one would claim a clear that did not happen.
        Log::access().failure("Could not clear the access log", std::current_exception());
        co_return;
    }
    recent = std::vector<AccessLogEntry>{};
}

MainTask<void> AccessBox::reloadRecent(std::shared_ptr<Database> database, int limit) {
    if (!database) co_return;
    auto read = [database, limit]() -> std::optional<std::vector<AccessLogEntry>> {
        try {
            return AccessLogStore::recent(*database, limit);
        } catch (...) {
            Log::access().failure("Could not read the recent access log", std::current_exception());
            return std::nullopt;
        }
    };
    // Named, not a temporary in the await: GCC 12 destroys such a temporary's captures twice.
    MainTask<std::optional<std::vector<AccessLogEntry>>> reading = offMainThread(blocking_, std::move(read));
    std::optional<std::vector<AccessLogEntry>> entries = co_await std::move(reading);
    if (entries) recent = std::move(*entries);
}

}  // namespace morrowlake

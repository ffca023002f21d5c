#include "Collectors/Framework/CollectorSupervisor.hpp"

#include <algorithm>

namespace morrowlake {

CollectorSupervisor::CollectorSupervisor(ActorContext context, std::shared_ptr<CollectorStateStore> state)
    : Actor(std::move(context)), state_(std::move(state)), log_(Log::collectors()) {}

std::vector<CollectorKind> CollectorSupervisor::supervisorOrder(std::vector<CollectorKind> kinds) {
    std::sort(kinds.begin(), kinds.end(),
              [](CollectorKind a, CollectorKind b) { return a.rawValue() < b.rawValue(); });
    return kinds;
}

std::vector<CollectorKind> CollectorSupervisor::orderedKinds() const {
    std::vector<CollectorKind> kinds;
    for (const auto& [kind, collector] : collectors_) kinds.push_back(kind);
    return supervisorOrder(std::move(kinds));
}

std::shared_ptr<Collector> CollectorSupervisor::collector(CollectorKind kind) const {
    auto found = collectors_.find(kind);
    return found == collectors_.end() ? nullptr : found->second;
}

asio::awaitable<void> CollectorSupervisor::registerCollector(std::shared_ptr<Collector> collector) {
    return registerCollectors({std::move(collector)});
}

asio::awaitable<void> CollectorSupervisor::registerCollectors(std::vector<std::shared_ptr<Collector>> collectors) {
    return onStrand([](Self self, std::vector<std::shared_ptr<Collector>> list) -> asio::awaitable<void> {
        for (auto& collector : list) {
            if (!collector) continue;
            CollectorKind kind = collector->kind();
            self->collectors_.insert_or_assign(kind, std::move(collector));
        }
        co_return;
    }(shared_from_this(), std::move(collectors)));
}

asio::awaitable<void> CollectorSupervisor::unregister(CollectorKind kind) {
    return onStrand([](Self self, CollectorKind kind) -> asio::awaitable<void> {
        std::shared_ptr<Collector> removed;
        if (auto found = self->collectors_.find(kind); found != self->collectors_.end()) {
            removed = std::move(found->second);
            self->collectors_.erase(found);
        }
        if (removed) co_await removed->stop();
        self->lastStatuses_.erase(kind);
    }(shared_from_this(), kind));
}

asio::awaitable<std::vector<CollectorKind>> CollectorSupervisor::registeredKinds() {
    return onStrand([](Self self) -> asio::awaitable<std::vector<CollectorKind>> {
        co_return self->orderedKinds();
    }(shared_from_this()));
}

asio::awaitable<void> CollectorSupervisor::walkBody(Self self, Walk walk) {
    // The list is taken once; each collector is looked up again just before it is called.
    for (CollectorKind kind : self->orderedKinds()) {
        auto collector = self->collector(kind);
        if (!collector) continue;
        if (walk == Walk::start) co_await collector->start();
        else co_await collector->stop();
        co_await self->refreshStatus(kind);
    }
}

asio::awaitable<void> CollectorSupervisor::oneBody(Self self, CollectorKind kind, Walk walk) {
    auto collector = self->collector(kind);
    if (!collector) co_return;
    if (walk == Walk::start) co_await collector->start();
    else co_await collector->stop();
    co_await self->refreshStatus(kind);
}

asio::awaitable<void> CollectorSupervisor::startAll() { return onStrand(walkBody(shared_from_this(), Walk::start)); }
asio::awaitable<void> CollectorSupervisor::stopAll() { return onStrand(walkBody(shared_from_this(), Walk::stop)); }
asio::awaitable<void> CollectorSupervisor::start(CollectorKind kind) {
    return onStrand(oneBody(shared_from_this(), kind, Walk::start));
}
asio::awaitable<void> CollectorSupervisor::stop(CollectorKind kind) {
    return onStrand(oneBody(shared_from_this(), kind, Walk::stop));
}

asio::awaitable<CollectorSupervisor::Statuses> CollectorSupervisor::refreshBody(Self self) {
    for (CollectorKind kind : self->orderedKinds()) co_await self->refreshStatus(kind);
    co_return self->lastStatuses_;
}

asio::awaitable<CollectorSupervisor::Statuses> CollectorSupervisor::refreshStatuses() {
    return onStrand(refreshBody(shared_from_this()));
}

asio::awaitable<CollectorSupervisor::Statuses> CollectorSupervisor::statuses() { return refreshStatuses(); }

asio::awaitable<CollectorSupervisor::Statuses> CollectorSupervisor::cachedStatuses() {
    return onStrand([](Self self) -> asio::awaitable<Statuses> { co_return self->lastStatuses_; }(shared_from_this()));
}

asio::awaitable<std::optional<CollectorStatus>> CollectorSupervisor::status(CollectorKind kind) {
    return onStrand([](Self self, CollectorKind kind) -> asio::awaitable<std::optional<CollectorStatus>> {
        auto collector = self->collector(kind);
        if (!collector) co_return std::nullopt;
        co_return co_await collector->status();
    }(shared_from_this(), kind));
}

asio::awaitable<void> CollectorSupervisor::refreshStatus(CollectorKind kind) {
    auto collector = this->collector(kind);
    if (!collector) co_return;
    CollectorStatus status = co_await collector->status();
    // Compared and cached after the wait and without suspending, so of two overlapping
    // refreshes that see the same change only the first logs and writes it.
    auto cached = lastStatuses_.find(kind);
    if (cached != lastStatuses_.end() && cached->second == status) co_return;
    lastStatuses_.insert_or_assign(kind, status);
    log_.debug("%{public}s \u2192 %{private}s", {kind.rawValue(), status.shortDescription()});
    co_await persist(std::move(status), kind);
}

asio::awaitable<void> CollectorSupervisor::persist(CollectorStatus status, CollectorKind kind) {
    if (!state_) co_return;
    auto state = state_;
    std::string key = CollectorStateKeys::collectorStatus(kind.rawValue());
    std::string json = status.jsonText();
    // Named before the co_await (coroutine rules, docs/ARCHITECTURE.md).
    auto write = [state, key, json] { state->set(json, key); };
    Attempt<void> written = co_await tryBlocking(std::move(write));
    if (!written) log_.failure("Could not persist status for %{public}s", {kind.rawValue()}, written.failure());
}

asio::awaitable<CollectorSupervisor::Statuses> CollectorSupervisor::persistedStatuses() {
    return onStrand([](Self self) -> asio::awaitable<Statuses> {
        Statuses result;
        if (!self->state_) co_return result;
        auto state = self->state_;
        auto read = [state]() {
            std::vector<std::pair<CollectorKind, std::optional<std::string>>> rows;
            for (CollectorKind kind : CollectorKind::allCases()) {
                try {
                    rows.emplace_back(kind, state->string(CollectorStateKeys::collectorStatus(kind.rawValue())));
                } catch (...) {
                    // A failed read skips the kind.
                    Log::collectors().failure("Could not read the stored status of %{public}s", {kind.rawValue()},
                                              std::current_exception(), LogLevel::notice);
                }
            }
            return rows;
        };
        auto stored = co_await self->blocking(std::move(read));
        for (auto& [kind, text] : stored) {
            if (!text) continue;
            if (auto status = CollectorStatus::fromJSON(*text)) result.insert_or_assign(kind, std::move(*status));
        }
        co_return result;
    }(shared_from_this()));
}

}  // namespace morrowlake

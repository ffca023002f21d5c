#pragma once

#include "Collectors/Framework/Collector.hpp"
#include "Core/Concurrency/Actor.hpp"
#include "Collectors/Framework/CollectorsStateKeys.hpp"
#include "Core/Events/CollectorStateStore.hpp"
#include "Core/Foundation/Log.hpp"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace morrowlake {

// The registry of the running collectors: one per kind, started and stopped one after another
// in ascending raw-value order, their statuses cached and persisted only on change.
class CollectorSupervisor final : public Actor, public std::enable_shared_from_this<CollectorSupervisor> {
public:
    using Statuses = std::map<CollectorKind, CollectorStatus>;

    CollectorSupervisor(ActorContext context, std::shared_ptr<CollectorStateStore> state);

    // `register` is a keyword; a collector of a kind already registered replaces it untold.
    asio::awaitable<void> registerCollector(std::shared_ptr<Collector> collector);
    asio::awaitable<void> registerCollectors(std::vector<std::shared_ptr<Collector>> collectors);
    asio::awaitable<void> unregister(CollectorKind kind);
    asio::awaitable<std::vector<CollectorKind>> registeredKinds();

    asio::awaitable<void> startAll();
    asio::awaitable<void> stopAll();
    asio::awaitable<void> start(CollectorKind kind);
    asio::awaitable<void> stop(CollectorKind kind);

    asio::awaitable<Statuses> refreshStatuses();
    asio::awaitable<Statuses> statuses();
    asio::awaitable<Statuses> cachedStatuses();
    asio::awaitable<std::optional<CollectorStatus>> status(CollectorKind kind);
    asio::awaitable<Statuses> persistedStatuses();

    // Ascending by raw value as plain text.
    static std::vector<CollectorKind> supervisorOrder(std::vector<CollectorKind> kinds);

private:
    using Self = std::shared_ptr<CollectorSupervisor>;
    enum class Walk { start, stop };

    std::vector<CollectorKind> orderedKinds() const;
    std::shared_ptr<Collector> collector(CollectorKind kind) const;

    static asio::awaitable<void> walkBody(Self self, Walk walk);
    static asio::awaitable<void> oneBody(Self self, CollectorKind kind, Walk walk);
    static asio::awaitable<Statuses> refreshBody(Self self);
    asio::awaitable<void> refreshStatus(CollectorKind kind);
    asio::awaitable<void> persist(CollectorStatus status, CollectorKind kind);

    std::map<CollectorKind, std::shared_ptr<Collector>> collectors_;
    Statuses lastStatuses_;
    std::shared_ptr<CollectorStateStore> state_;
    const Logger& log_;
};

}  // namespace morrowlake

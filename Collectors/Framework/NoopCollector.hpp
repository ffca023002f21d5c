#pragma once

#include "Collectors/Framework/Collector.hpp"
#include "Core/Concurrency/Actor.hpp"

#include <memory>

namespace morrowlake {

// A collector that only reports preset statuses (placeholders, tests).
class NoopCollector final : public Collector, public Actor, public std::enable_shared_from_this<NoopCollector> {
public:
    NoopCollector(ActorContext context, CollectorKind kind, CollectorStatus initialStatus,
                  CollectorStatus statusWhenStarted);

    CollectorKind kind() const override { return kind_; }
    asio::awaitable<CollectorStatus> status() override;
    asio::awaitable<void> start() override;
    asio::awaitable<void> stop() override;
    asio::awaitable<void> setStatus(CollectorStatus status);
    asio::awaitable<int> startCount();
    asio::awaitable<int> stopCount();

private:
    const CollectorKind kind_;
    CollectorStatus status_;
    int startCount_ = 0;
    int stopCount_ = 0;
    const CollectorStatus statusWhenStarted_;
};

}  // namespace morrowlake

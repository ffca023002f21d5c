#pragma once

#include <memory>
#include <vector>

#include <asio/awaitable.hpp>

#include "Collectors/Framework/Collector.hpp"
#include "Core/Concurrency/Actor.hpp"

namespace morrowlake {

// The agent readers as one collector of kind `agents`: starts and stops them in order and
// folds their statuses into one. Pausing is not passed through it.
class AgentsCollector final : public Collector, public Actor, public std::enable_shared_from_this<AgentsCollector> {
public:
    AgentsCollector(ActorContext context, std::vector<std::shared_ptr<Collector>> sources);

    CollectorKind kind() const override { return CollectorKind::agents; }
    // Stopped until started; then running, disabled, or a notice naming the readers that
    // are not simply running or switched off.
    asio::awaitable<CollectorStatus> status() override;
    asio::awaitable<void> start() override;
    asio::awaitable<void> stop() override;
    // Puts the collector in place of the source of its kind (stopping that one) or appends
    // it; starts it when this collector is started.
    asio::awaitable<void> replace(std::shared_ptr<Collector> collector);

private:
    using Self = std::shared_ptr<AgentsCollector>;

    std::vector<std::shared_ptr<Collector>> sources_;
    bool started_ = false;
};

}  // namespace morrowlake

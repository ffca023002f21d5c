#include "Collectors/Framework/NoopCollector.hpp"

namespace morrowlake {

NoopCollector::NoopCollector(ActorContext context, CollectorKind kind, CollectorStatus initialStatus,
                             CollectorStatus statusWhenStarted)
    : Actor(std::move(context)), kind_(kind), status_(std::move(initialStatus)),
      statusWhenStarted_(std::move(statusWhenStarted)) {}

asio::awaitable<CollectorStatus> NoopCollector::status() {
    return onStrand([](std::shared_ptr<NoopCollector> self) -> asio::awaitable<CollectorStatus> {
        co_return self->status_;
    }(shared_from_this()));
}

asio::awaitable<void> NoopCollector::start() {
    return onStrand([](std::shared_ptr<NoopCollector> self) -> asio::awaitable<void> {
        ++self->startCount_;
        self->status_ = self->statusWhenStarted_;
        co_return;
    }(shared_from_this()));
}

asio::awaitable<void> NoopCollector::stop() {
    return onStrand([](std::shared_ptr<NoopCollector> self) -> asio::awaitable<void> {
        ++self->stopCount_;
        self->status_ = CollectorStatus::makeStopped();
        co_return;
    }(shared_from_this()));
}

asio::awaitable<void> NoopCollector::setStatus(CollectorStatus status) {
    return onStrand([](std::shared_ptr<NoopCollector> self, CollectorStatus status) -> asio::awaitable<void> {
        self->status_ = std::move(status);
        co_return;
    }(shared_from_this(), std::move(status)));
}

asio::awaitable<int> NoopCollector::startCount() {
    return onStrand([](std::shared_ptr<NoopCollector> self) -> asio::awaitable<int> {
        co_return self->startCount_;
    }(shared_from_this()));
}

asio::awaitable<int> NoopCollector::stopCount() {
    return onStrand([](std::shared_ptr<NoopCollector> self) -> asio::awaitable<int> {
        co_return self->stopCount_;
    }(shared_from_this()));
}

}  // namespace morrowlake

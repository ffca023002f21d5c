#include "Collectors/Agents/AgentsCollector.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace morrowlake {

AgentsCollector::AgentsCollector(ActorContext context, std::vector<std::shared_ptr<Collector>> sources)
    : Actor(std::move(context)), sources_(std::move(sources)) {}

asio::awaitable<CollectorStatus> AgentsCollector::status() {
    return onStrand([](Self self) -> asio::awaitable<CollectorStatus> {
        if (!self->started_) co_return CollectorStatus::makeStopped();
        int running = 0;
        std::vector<std::string> parts;
        // A copy: a replace may change the list while a source is asked.
        const std::vector<std::shared_ptr<Collector>> sources = self->sources_;
        for (const auto& source : sources) {
            const CollectorStatus status = co_await source->status();
            std::string text;
            switch (status.value) {
                case CollectorStatus::running: ++running; continue;
                case CollectorStatus::disabled: continue;
                case CollectorStatus::stopped: text = "stopped"; break;
                case CollectorStatus::missingPermission: text = "needs " + status.text; break;
                case CollectorStatus::error: text = "error: " + status.text; break;
                case CollectorStatus::notice: text = status.text; break;
            }
            parts.push_back(std::string(source->kind().displayName()) + ": " + text);
        }
        if (!parts.empty()) {
            std::string joined;
            for (size_t i = 0; i < parts.size(); ++i) joined += (i == 0 ? "" : " \u00B7 ") + parts[i];
            co_return CollectorStatus::makeNotice(std::move(joined));
        }
        co_return running > 0 ? CollectorStatus::makeRunning() : CollectorStatus::makeDisabled();
    }(shared_from_this()));
}

asio::awaitable<void> AgentsCollector::start() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        if (self->started_) co_return;
        self->started_ = true;
        const std::vector<std::shared_ptr<Collector>> sources = self->sources_;
        for (const auto& source : sources) co_await source->start();
    }(shared_from_this()));
}

asio::awaitable<void> AgentsCollector::stop() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        self->started_ = false;
        const std::vector<std::shared_ptr<Collector>> sources = self->sources_;
        for (const auto& source : sources) co_await source->stop();
    }(shared_from_this()));
}

asio::awaitable<void> AgentsCollector::replace(std::shared_ptr<Collector> collector) {
    return onStrand([](Self self, std::shared_ptr<Collector> collector) -> asio::awaitable<void> {
        const CollectorKind kind = collector->kind();
        auto sameKind = [kind](const std::shared_ptr<Collector>& source) { return source->kind() == kind; };
        auto found = std::find_if(self->sources_.begin(), self->sources_.end(), sameKind);
        if (found == self->sources_.end()) {
            self->sources_.push_back(collector);
        } else {
            std::shared_ptr<Collector> old = *found;
            co_await old->stop();
            // Found again: the list may have changed while the old source stopped.
            auto place = std::find(self->sources_.begin(), self->sources_.end(), old);
            if (place != self->sources_.end()) *place = collector;
            else self->sources_.push_back(collector);
        }
        if (self->started_) co_await collector->start();
    }(shared_from_this(), std::move(collector)));
}

}  // namespace morrowlake

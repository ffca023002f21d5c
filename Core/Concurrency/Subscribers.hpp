#pragma once

#include "Core/Concurrency/LatestStream.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace morrowlake {

// Observers of a changing value: each subscriber first receives the current value, then every
// published one, through its own drop-oldest stream. A subscriber that drops its stream is
// removed; thread-safe.
template <typename T>
class Subscribers {
public:
    explicit Subscribers(std::size_t capacity = 8) : shared_(std::make_shared<Shared>()), capacity_(capacity) {}
    ~Subscribers() { finishAll(); }

    Subscribers(const Subscribers&) = delete;
    Subscribers& operator=(const Subscribers&) = delete;

    LatestStream<T> subscribe(const T& current) {
        auto [feed, stream] = LatestStream<T>::make(capacity_);
        uint64_t id = 0;
        {
            std::lock_guard lock(shared_->mutex);
            id = ++shared_->nextID;
            shared_->feeds.emplace(id, feed);
        }
        std::weak_ptr<Shared> weak = shared_;
        stream.onTermination([weak, id] {
            if (auto shared = weak.lock()) shared->remove(id);
        });
        feed.yield(current);
        return std::move(stream);
    }

    void publish(const T& value) {
        for (auto& feed : snapshot()) feed.yield(value);
    }

    std::size_t count() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->feeds.size();
    }

    void finishAll() {
        std::map<uint64_t, StreamFeed<T>> feeds;
        {
            std::lock_guard lock(shared_->mutex);
            feeds.swap(shared_->feeds);
        }
        for (auto& [id, feed] : feeds) feed.finish();
    }

private:
    struct Shared {
        std::mutex mutex;
        uint64_t nextID = 0;
        std::map<uint64_t, StreamFeed<T>> feeds;

        void remove(uint64_t id) {
            StreamFeed<T> removed;  // released outside the lock
            std::lock_guard lock(mutex);
            auto found = feeds.find(id);
            if (found == feeds.end()) return;
            removed = std::move(found->second);
            feeds.erase(found);
        }
    };

    std::vector<StreamFeed<T>> snapshot() const {
        std::lock_guard lock(shared_->mutex);
        std::vector<StreamFeed<T>> feeds;
        for (auto& [id, feed] : shared_->feeds) feeds.push_back(feed);
        return feeds;
    }

    std::shared_ptr<Shared> shared_;
    std::size_t capacity_;
};

}  // namespace morrowlake

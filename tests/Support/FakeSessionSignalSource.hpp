#pragma once

#include "Collectors/Framework/SessionSignalSource.hpp"

#include <vector>

namespace morrowlake::testing {

// A session signal source driven by the test: it posts signals, sets the probes' answers and
// can hold the probes until released.
class FakeSessionSignalSource final : public SessionSignalSource {
public:
    LatestStream<SessionSignal> signals() override {
        ++signalsCalls;
        auto [feed, stream] = LatestStream<SessionSignal>::make(64);
        feed_ = feed;
        return std::move(stream);
    }

    asio::awaitable<double> idleSeconds() override {
        ++idleProbes;
        if (holdProbes) co_await waitForRelease();
        co_return idle;
    }

    asio::awaitable<bool> isScreenLocked() override {
        if (holdProbes) co_await waitForRelease();
        co_return locked;
    }

    void signalHandled(const SessionSignal& signal) override { handled.push_back(signal); }

    // False when no stream is being fed.
    bool post(SessionSignal signal) { return feed_.yield(signal); }
    bool isFeeding() const { return feed_ && !feed_.isTerminated(); }

    // Lets every held probe go on.
    void release() {
        for (auto& gate : gates_) gate.yield(true);
        gates_.clear();
    }

    double idle = 0;
    bool locked = false;
    bool holdProbes = false;
    int signalsCalls = 0;
    int idleProbes = 0;
    std::vector<SessionSignal> handled;

private:
    asio::awaitable<void> waitForRelease() {
        auto [feed, stream] = LatestStream<bool>::make(1);
        gates_.push_back(feed);
        auto gate = std::move(stream);
        co_await gate.next();
    }

    StreamFeed<SessionSignal> feed_;
    std::vector<StreamFeed<bool>> gates_;
};

}  // namespace morrowlake::testing

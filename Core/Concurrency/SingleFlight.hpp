#pragma once

#include <asio/awaitable.hpp>

#include <functional>

namespace morrowlake {

// Passes that never overlap: a request while a pass runs becomes one extra pass right after it,
// and the request itself returns at once. Use on the owner's strand.
class SingleFlight {
public:
    bool isRunning() const { return running_; }
    bool isPassPending() const { return again_; }

    asio::awaitable<void> run(std::function<asio::awaitable<void>()> pass) {
        if (running_) {
            again_ = true;
            co_return;
        }
        running_ = true;
        struct Reset {
            SingleFlight* flight;
            ~Reset() { flight->running_ = false; flight->again_ = false; }
        } reset{this};
        do {
            again_ = false;
            co_await pass();
        } while (again_);
    }

private:
    bool running_ = false;
    bool again_ = false;
};

}  // namespace morrowlake

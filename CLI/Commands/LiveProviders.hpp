#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>

#include "Core/Concurrency/ActorContext.hpp"

namespace morrowlake {

class AppIdentity;
class FrontmostApplication;
class ProcessApps;
namespace platform::x11 {
class X11ActiveWindow;
}

// What the live debug views need to ask the system providers the collectors use: an io_context
// of the tool, one blocking thread (the X11 connection serves one caller at a time) and the
// process-to-application resolution. Without a display, a sound server or logind the readers
// answer "nothing in use".
class LiveProviders {
public:
    LiveProviders();
    ~LiveProviders();
    LiveProviders(const LiveProviders&) = delete;
    LiveProviders& operator=(const LiveProviders&) = delete;

    const ActorContext& context() const { return context_; }
    const std::shared_ptr<const ProcessApps>& apps() const { return apps_; }
    const std::shared_ptr<FrontmostApplication>& frontmost() const { return frontmost_; }

    // Runs `loop` on the io_context until it ends; a failure it throws is thrown here.
    void run(std::function<asio::awaitable<void>()> loop);

    // Waits until `interval` after now on the steady clock; a failed or cancelled wait returns early.
    static asio::awaitable<void> pause(std::chrono::steady_clock::duration interval);

private:
    asio::io_context io_;
    asio::thread_pool blocking_{1};
    ActorContext context_;
    std::shared_ptr<platform::x11::X11ActiveWindow> display_;
    std::shared_ptr<const AppIdentity> identity_;
    std::shared_ptr<const ProcessApps> apps_;
    std::shared_ptr<FrontmostApplication> frontmost_;
};

}  // namespace morrowlake

#include "CLI/Commands/LiveProviders.hpp"

#include <exception>
#include <system_error>

#include <asio/co_spawn.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "Collectors/Apps/AppIdentity.hpp"
#include "Collectors/Apps/ProcessApps.hpp"
#include "Collectors/Apps/X11RunningApplications.hpp"
#include "Collectors/Devices/FrontmostApplication.hpp"
#include "Platform/Linux/Desktop/DesktopEntries.hpp"
#include "Platform/Linux/Proc/ProcReader.hpp"
#include "Platform/Linux/X11/X11ActiveWindow.hpp"

namespace morrowlake {

LiveProviders::LiveProviders()
    : context_(ActorContext::make(io_.get_executor(), blocking_.get_executor())),
      display_(std::make_shared<platform::x11::X11ActiveWindow>()) {
    auto proc = std::make_shared<const platform::proc::ProcReader>();
    identity_ = std::make_shared<const AppIdentity>(proc, std::make_shared<const platform::desktop::DesktopEntries>());
    apps_ = std::make_shared<const ProcessApps>(std::make_shared<X11RunningApplications>(display_, identity_),
                                                identity_, proc);
    frontmost_ = std::make_shared<FrontmostApplication>(display_, identity_);
}

LiveProviders::~LiveProviders() {
    io_.stop();
    blocking_.join();
}

void LiveProviders::run(std::function<asio::awaitable<void>()> loop) {
    std::exception_ptr failure;
    asio::co_spawn(io_, loop(), [&failure](std::exception_ptr thrown) {
        failure = thrown;
    });
    io_.run();
    if (failure) std::rethrow_exception(failure);
}

asio::awaitable<void> LiveProviders::pause(std::chrono::steady_clock::duration interval) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    timer.expires_after(interval);
    std::error_code ignored;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

}  // namespace morrowlake

#include "App/Maintenance/BackgroundActivity.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>

namespace morrowlake {

BackgroundActivity::BackgroundActivity(std::string identifier, double interval, double tolerance,
                                       const asio::any_io_executor& executor, std::shared_ptr<TimerFactory> timers)
    : identifier_(std::move(identifier)),
      interval_(interval),
      tolerance_(tolerance),
      strand_(asio::make_strand(executor)),
      timer_(timers->makeTimer(strand_)) {}

void BackgroundActivity::schedule(Handler handler) {
    if (scheduled_) return;
    scheduled_ = true;
    asio::co_spawn(strand_, loop(shared_from_this(), std::move(handler)), asio::detached);
}

void BackgroundActivity::invalidate() {
    if (invalidated_.exchange(true)) return;
    asio::post(strand_, [timer = timer_] { timer->cancel(); });
}

asio::awaitable<void> BackgroundActivity::loop(std::shared_ptr<BackgroundActivity> self, Handler handler) {
    // Declared first, so it is set after the handler below has gone, however the frame ends.
    struct Ending {
        AsyncEvent& ended;
        ~Ending() { ended.set(); }
    } ending{self->ended_};
    Handler firing = std::move(handler);
    while (!self->invalidated_.load()) {
        bool fired = co_await self->timer_->wait(self->interval_);
        if (!fired || self->invalidated_.load()) break;
        co_await firing();
    }
}

asio::awaitable<void> BackgroundActivity::ended() {
    if (!scheduled_) co_return;
    co_await ended_.wait();
}

}  // namespace morrowlake

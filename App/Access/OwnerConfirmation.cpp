#include "App/Access/OwnerConfirmation.hpp"

#include <asio/thread_pool.hpp>

#include "App/Shell/ServiceThreads.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

OwnerConfirmation::Outcome OwnerConfirmation::outcome(platform::polkit::Answer answer) {
    switch (answer) {
        case platform::polkit::Answer::authorized: return Outcome::confirmed;
        case platform::polkit::Answer::notAuthorized: return Outcome::declined;
        case platform::polkit::Answer::challenge:
        case platform::polkit::Answer::unavailable: return Outcome::unavailable;
    }
    return Outcome::unavailable;
}

OwnerConfirmation::Action OwnerConfirmation::live(asio::any_io_executor pool, std::optional<std::string> busAddress) {
    return [pool = std::move(pool), busAddress = std::move(busAddress)](std::string reason) {
        return confirm(pool, busAddress, std::move(reason));
    };
}

OwnerConfirmation::Action OwnerConfirmation::live() {
    return [](std::string reason) {
        // The dialog may stay open for minutes: a thread of its own, not the shared blocking pool.
        static asio::thread_pool pool(1);
        return confirm(pool.get_executor(), std::nullopt, std::move(reason));
    };
}

MainTask<OwnerConfirmation::Outcome> OwnerConfirmation::confirm(asio::any_io_executor pool,
                                                                std::optional<std::string> busAddress,
                                                                std::string reason) {
    // Named, not a temporary inside co_await: g++ 12 destroys such a temporary twice.
    auto check = [busAddress, reason] {
        return platform::polkit::checkAuthorization(platform::polkit::confirmOwnerAction,
                                                    platform::polkit::ProcessSubject::self(), reason, busAddress);
    };
    auto result = co_await offMainThread(pool, std::move(check));
    Outcome answer = outcome(result.answer);
    if (answer == Outcome::unavailable)
        Log::app().notice("Owner confirmation is unavailable: %{public}s",
                          {result.reason.empty() ? std::string("no authentication agent could ask") : result.reason});
    co_return answer;
}

}  // namespace morrowlake

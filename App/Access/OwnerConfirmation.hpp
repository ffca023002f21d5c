#pragma once

#include <asio/any_io_executor.hpp>

#include <functional>
#include <optional>
#include <string>

#include "App/Shell/MainTask.hpp"
#include "Platform/Linux/Polkit/PolkitAuthority.hpp"

namespace morrowlake {

// The device owner proving who they are before access widens: polkit's check of the
// application's own action, which an authentication agent answers with the login password.
struct OwnerConfirmation {
    enum class Outcome { confirmed, declined, unavailable };

    // A main-thread action taking the reason shown to the user.
    using Action = std::function<MainTask<Outcome>(std::string reason)>;

    // Authorised → confirmed; refused or dismissed → declined; a challenge nobody could put to
    // the user, an unregistered action, no polkit or no bus → unavailable.
    static Outcome outcome(platform::polkit::Answer answer);

    // The live check for this process; the blocking bus call runs on `pool`, the caller resumes
    // on the main thread. `busAddress` empty: the system bus.
    static Action live(asio::any_io_executor pool, std::optional<std::string> busAddress = std::nullopt);
    // The same on the system bus, on a thread of its own made at the first check.
    static Action live();

    // One check, as `live` runs it.
    static MainTask<Outcome> confirm(asio::any_io_executor pool, std::optional<std::string> busAddress,
                                     std::string reason);
};

}  // namespace morrowlake

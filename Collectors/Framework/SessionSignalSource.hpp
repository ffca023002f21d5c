#pragma once

#include "Core/Concurrency/LatestStream.hpp"
#include "Collectors/Session/SessionSignal.hpp"

#include <asio/awaitable.hpp>

namespace morrowlake {

// The login session's signals and probes.
class SessionSignalSource {
public:
    virtual ~SessionSignalSource() = default;
    // A new stream of signals; a source feeds only the newest one.
    virtual LatestStream<SessionSignal> signals() = 0;
    // Seconds since the last keyboard or pointer input.
    virtual asio::awaitable<double> idleSeconds() = 0;
    virtual asio::awaitable<bool> isScreenLocked() { co_return false; }
    // Told once the consumer has handled (and written) a signal; the system source holds the
    // machine's sleep until the "will_sleep" end is written.
    virtual void signalHandled(const SessionSignal& signal) {}
};

}  // namespace morrowlake

#pragma once

#include "Collectors/Framework/SessionSignalSource.hpp"

#include <asio/any_io_executor.hpp>

#include <memory>

namespace morrowlake {

// The session signals of this Linux desktop: logind's LockedHint (lock, unlock), Active (user
// switch) and PrepareForSleep (sleep, wake, with a delay inhibitor held until the consumer has
// handled "will sleep"); idle seconds from the X11 screensaver extension, else logind's
// IdleHint; the lock probe from LockedHint. No bus or no display only means fewer signals and
// probes that answer 0 and false. Idleness is never signalled: the collector polls for it.
class SystemSessionSignalSource final : public SessionSignalSource {
public:
    // The probes run on `blocking`.
    explicit SystemSessionSignalSource(asio::any_io_executor blocking);
    ~SystemSessionSignalSource() override;

    // One source feeds one stream: a new call stops feeding the previous stream.
    LatestStream<SessionSignal> signals() override;
    asio::awaitable<double> idleSeconds() override;
    asio::awaitable<bool> isScreenLocked() override;
    void signalHandled(const SessionSignal& signal) override;

    struct Availability {
        bool logind = false;       // session signals are watched
        bool screenSaver = false;  // idle time from X11
    };
    // Blocking; for the diagnostic report.
    Availability availability();

private:
    struct State;
    std::shared_ptr<State> state_;
    asio::any_io_executor blocking_;
};

}  // namespace morrowlake

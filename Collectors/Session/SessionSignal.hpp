#pragma once

#include <cstdint>
#include <string_view>

namespace morrowlake {

// An event that starts or ends a presence session.
struct SessionSignal {
    enum Case : uint8_t {
        wentIdle,
        screenLocked,
        screenUnlocked,
        willSleep,
        didWake,
        sessionResignedActive,
        sessionBecameActive,
        becameActive,
    };

    Case value = becameActive;
    double seconds = 0;  // the idle time of wentIdle

    constexpr SessionSignal(Case c) : value(c) {}
    static constexpr SessionSignal makeWentIdle(double seconds) {
        SessionSignal signal(wentIdle);
        signal.seconds = seconds;
        return signal;
    }

    bool startsSession() const;
    bool endsSession() const { return !startsSession(); }
    std::string_view reason() const;

    friend bool operator==(const SessionSignal& a, const SessionSignal& b) {
        return a.value == b.value && (a.value != wentIdle || a.seconds == b.seconds);
    }
};

}  // namespace morrowlake

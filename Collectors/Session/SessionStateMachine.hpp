#pragma once

#include "Collectors/Session/SessionBlocker.hpp"
#include "Collectors/Session/SessionSignal.hpp"
#include "Core/Events/SessionMarker.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace morrowlake {

// Decides whether the user is present: active exactly when no blocker holds. Every input
// returns an output only when the active flag flips. A plain value: no clock, no storage.
struct SessionStateMachine {
    using Blocker = SessionBlocker;

    struct Output {
        SessionMarker marker = SessionMarker::activeStart;
        std::string reason;
        double backdate = 0;  // seconds before now the end really happened; never negative

        Output(SessionMarker marker, std::string reason, double backdate = 0);
        static Output start(std::string reason) { return Output(SessionMarker::activeStart, std::move(reason), 0); }
        static Output end(std::string reason, double backdate = 0) {
            return Output(SessionMarker::activeEnd, std::move(reason), backdate);
        }

        bool operator==(const Output&) const = default;
    };

    struct Reason {
        static constexpr const char* launch = "launch";
        static constexpr const char* stopped = "stopped";
        static constexpr const char* paused = "paused";
        static constexpr const char* resumed = "resumed";
        static constexpr const char* quit = "quit";
    };

    std::set<Blocker> blockers;
    bool active = false;

    bool isActive() const { return active; }
    // Sorted by raw value: asleep, idle, paused, screenLocked, sessionInactive.
    std::vector<Blocker> currentBlockers() const { return {blockers.begin(), blockers.end()}; }

    // Rebuilds the blockers from a fresh probe; equality with the threshold counts as idle.
    std::optional<Output> begin(bool screenLocked, double idleSeconds, double threshold, bool paused);
    std::optional<Output> apply(const SessionSignal& signal);
    std::optional<Output> setPaused(bool paused);
    std::optional<Output> shutdown(const std::string& reason);

    bool operator==(const SessionStateMachine&) const = default;

    // The common tail of the inputs; public so the collector's idle poll settles like a signal.
    std::optional<Output> settle(const std::string& reason, double backdate);
};

}  // namespace morrowlake

#pragma once

#include <cstdint>
#include <optional>
#include <string>

// polkit's CheckAuthorization over sd-bus: asks the authority whether this process may perform
// an action, letting an authentication agent ask the user. Plain Linux, nothing of ours.
namespace morrowlake::platform::polkit {

// The action the application asks for before it widens what other programs may read.
inline constexpr const char* confirmOwnerAction = "com.morrowlake.app.confirm-owner";
inline constexpr const char* authorityName = "org.freedesktop.PolicyKit1";
inline constexpr const char* authorityPath = "/org/freedesktop/PolicyKit1/Authority";
inline constexpr const char* authorityInterface = "org.freedesktop.PolicyKit1.Authority";
// CheckAuthorization's flag that lets the authority ask the user through an agent.
inline constexpr uint32_t allowUserInteraction = 1;

// A "unix-process" subject: the pid with its start time (so a reused pid is not mistaken for
// it) and its uid.
struct ProcessSubject {
    uint32_t pid = 0;
    uint64_t startTime = 0;  // clock ticks since boot, field 22 of /proc/PID/stat
    uint32_t uid = 0;

    // The calling process; a start time that cannot be read stays 0.
    static ProcessSubject self();
};

enum class Answer {
    authorized,     // the user proved who they are (or the rules allow it outright)
    notAuthorized,  // refused, the dialog dismissed, or the check cancelled
    challenge,      // the authority wanted to ask but no agent could
    unavailable,    // no bus, no authority, an action that is not registered, any other failure
};

struct Result {
    Answer answer = Answer::unavailable;
    // The bus error or the failing step, for the log; empty otherwise.
    std::string reason;
};

// Blocking until the user has answered the agent's dialog. `message` goes in the detail
// "polkit.message"; an authority that only lets privileged callers pass details is asked again
// without it (it then shows the action's own message). `busAddress` empty: the system bus.
Result checkAuthorization(const std::string& actionID, const ProcessSubject& subject, const std::string& message,
                          const std::optional<std::string>& busAddress = std::nullopt);

}  // namespace morrowlake::platform::polkit

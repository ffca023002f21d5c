#pragma once

#include <optional>
#include <string>

// The login session of this process (else the user's graphical session) as logind knows it,
// read over the system bus with sd-bus. Plain Linux, nothing of ours.
namespace morrowlake::platform::logind {

// The object path of this process's login session, else the user's graphical session.
std::optional<std::string> sessionObjectPath();

// The session's `LockedHint`; nothing when there is no session or logind does not answer.
std::optional<bool> lockedHint();

}  // namespace morrowlake::platform::logind

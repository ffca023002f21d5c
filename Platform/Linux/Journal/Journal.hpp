#pragma once

#include <string>
#include <string_view>
#include <vector>

// The systemd journal, through sd_journal_sendv of libsystemd. Plain Linux, nothing of ours.
namespace morrowlake::platform::journal {

// The journal's native socket.
inline constexpr const char* socketPath = "/run/systemd/journal/socket";

// True when the journal's socket exists (a socket file at `socketPath`).
bool isReachable();

// Sends one entry; each field is "NAME=value" (values may hold any bytes, line feeds included).
// Returns 0 on success, else a negative errno (for example -ENOENT when no journal runs).
int send(const std::vector<std::string>& fields);

}  // namespace morrowlake::platform::journal

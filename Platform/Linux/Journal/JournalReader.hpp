#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Reads entries back from the local systemd journal (sd-journal). Plain Linux, nothing of ours.
namespace morrowlake::platform::journal {

struct Entry {
    uint64_t realtimeMicroseconds = 0;  // wall clock of the entry
    std::map<std::string, std::string> fields;  // only the fields asked for
};

struct Query {
    // Each pair is one exact field match ("_PID", "123"); all must hold.
    std::vector<std::pair<std::string, std::string>> matches;
    uint64_t sinceRealtimeMicroseconds = 0;
    std::vector<std::string> fields;  // the fields to copy into each entry
};

// Walks the matching entries in time order from `since`, calling `onEntry` for each.
// Returns 0, or a negative errno when no journal can be opened or read.
int read(const Query& query, const std::function<void(Entry&&)>& onEntry);

// This boot's identifier as the journal writes it (32 hex digits), empty when unknown.
std::string bootID();

}  // namespace morrowlake::platform::journal

#pragma once

#include "Core/Settings/WatchedDirectory.hpp"

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace morrowlake {

// A directory silenced until the end of a local hour: its changes, and those below it, are
// only tallied per bucket.
struct NoisyDirectory {
    std::string root;  // empty: the directory under every root
    std::string dir;   // relative to the root; "." for the files directly in it
    int64_t until = 0;        // live while the current second is less
    int64_t bucketStart = 0;  // bucket of the change that silenced it

    WatchedDirectory directory() const { return WatchedDirectory{root, dir}; }

    bool operator==(const NoisyDirectory&) const = default;
};

// {"bucketStart":…,"dir":…,"root":…,"until":…}; reading accepts a missing "root" (empty),
// and throws on a missing or mistyped "dir", "until" or "bucketStart".
void to_json(nlohmann::json& json, const NoisyDirectory& marker);
void from_json(const nlohmann::json& json, NoisyDirectory& marker);

}  // namespace morrowlake

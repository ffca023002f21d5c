#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace morrowlake {

// How far the hook inbox has been committed: `offset` bytes of the file named by `identity`
// (none: of whatever file is read next).
//
// Where the file system keeps no birth time the identity cannot tell a new file that got a
// freed inode number from the old one, so the checkpoint also records the size and
// modification time it saw; a file that is smaller, or of that size but modified at another
// time, or modified earlier, is then read from its start.
struct ClaudeInboxCheckpoint {
    std::optional<std::string> identity;
    int64_t offset = 0;
    std::optional<int64_t> size;
    std::optional<double> modified;  // seconds since 1970

    // Whether `offset` may be applied to a file with this identity, size and modification time.
    bool appliesTo(const std::string& fileIdentity, int64_t fileSize, double fileModified) const;

    bool operator==(const ClaudeInboxCheckpoint&) const = default;
};

// {"identity": text (left out when absent), "offset": integer (required), "size", "modified"
// (only where recorded)}.
void to_json(nlohmann::json& json, const ClaudeInboxCheckpoint& checkpoint);
void from_json(const nlohmann::json& json, ClaudeInboxCheckpoint& checkpoint);

}  // namespace morrowlake

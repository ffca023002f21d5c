#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Collectors/Agents/Claude/ClaudeInboxCheckpoint.hpp"
#include "Core/Agents/Claude/ClaudeInboxParser.hpp"

namespace morrowlake {

// Reads the hook inbox without losing or repeating a committed line: a fully read inbox is
// moved to "<inbox>.pending" and replaced by a fresh empty one; the staged file is read from
// the checkpoint and deleted only once everything in it is committed. Throws FileError.
struct ClaudeInboxFiles {
    struct Read {
        std::filesystem::path url;         // the staged file, or the inbox itself
        ClaudeInboxCheckpoint checkpoint;  // to commit with the events
        ClaudeInboxParser::Result result;
        bool staged = false;
        // The read stopped at its bound with progress made: what follows is for another pass.
        bool more = false;
    };

    static std::filesystem::path stagedURL(const std::filesystem::path& inbox);

    // A staged file exists, or the inbox is not empty.
    static bool hasInput(const std::filesystem::path& inbox);
    // Reads what is new (a bounded amount, from a regular file only) and stages the inbox once
    // it has been read to a complete last line. None when neither file exists. Only under the
    // inbox lock.
    static std::optional<Read> prepare(const std::filesystem::path& inbox, const ClaudeInboxCheckpoint& checkpoint);
    // After the read was committed: deletes the staged file if it still is the file read and
    // holds exactly what was committed; whether it did.
    static bool removeCommitted(const Read& read);

    // "<file-system number>:<file number>:<birth time>", the birth time in seconds in the
    // shortest form that reads back (integral values keep ".0"; 0.0 when there is none).
    static std::string identityText(uint64_t device, uint64_t inode, std::optional<double> birth);
    // The shortest decimal text that reads back as `value`, with ".0" on integral values.
    static std::string shortestDecimal(double value);

private:
    struct Observed {
        std::string identity;
        bool hasBirthTime = false;
        int64_t size = 0;
        double modified = 0;
    };
    static Observed identity(const std::filesystem::path& file);
    static Observed afterRead(const std::filesystem::path& file, const Observed& before);
    static ClaudeInboxCheckpoint checkpoint(const Observed& file, int64_t offset);
};

}  // namespace morrowlake

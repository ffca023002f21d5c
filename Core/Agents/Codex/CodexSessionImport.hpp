#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Agents/AgentImport.hpp"
#include "Core/Agents/Codex/CodexSessionParser.hpp"
#include "Core/Foundation/JSONLines.hpp"

namespace morrowlake {

class CollectorStateStore;

// The blocking steps of one import pass over a Codex session file: the stored cursor, the
// read and parse from it, and the batch of prompt events, work-interval actions and the new
// cursor as checkpoint. The reader's actor runs these between its own checks.
struct CodexSessionImport {
    static constexpr const char* tool = "codex";
    // The work-interval time-out when no tracker gives one.
    static constexpr double defaultTimeout = 1800;

    // One prepared pass.
    struct Pass {
        CodexSessionParser::Result result;
        AgentImport batch;
        // The read stopped at its bound with progress made: the rest is for another pass.
        bool more = false;
    };

    // The cursor stored under `key`; none when there is none. Throws the store's error, or
    // CodexSessionError when the stored text does not decode.
    static std::optional<CodexSessionParser::State> storedCursor(CollectorStateStore& state, const std::string& key);

    // The task signals as begin, touch and end actions; a signal without a turn identifier
    // falls back to the session of the cursor after parsing.
    static std::vector<AgentImport::Action> actions(const CodexSessionParser::Result& result);

    // Reads the file from the cursor, parses it and builds the batch: prompts (and, with
    // `withActions`, actions) only when `record`; with a store, the new cursor as checkpoint
    // when it changed and the exclusion windows applied when there is anything to drop.
    // With `notBefore`, prompts and actions before that Unix second are dropped too (a
    // re-import keeps what is stored from before its window). At most `readLimit` bytes are
    // read (a regular file only). Throws FileError, PayloadEncodingError, CodexSessionError or
    // the store's error.
    static Pass prepare(const std::filesystem::path& file, const std::string& key,
                        const CodexSessionParser::State& cursor, bool record, bool withActions,
                        CollectorStateStore* state, std::optional<int64_t> notBefore = std::nullopt,
                        size_t readLimit = JSONLines::maximumReadBytes);

    // The cursor's stored text. Throws CodexSessionError.
    static std::string encode(const CodexSessionParser::State& cursor, const std::string& key);
};

}  // namespace morrowlake

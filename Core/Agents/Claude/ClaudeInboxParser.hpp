#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Agents/Claude/ClaudeHookEvent.hpp"
#include "Core/Agents/Claude/ClaudePrompt.hpp"

namespace morrowlake {

// Complete inbox lines to hook events; pure functions.
struct ClaudeInboxParser {
    struct Result {
        std::vector<ClaudeHookEvent> events;  // in line order
        int64_t consumedBytes = 0;            // through the last line feed
        int64_t malformedLines = 0;           // complete non-empty lines that gave no event

        std::vector<ClaudePrompt> prompts() const;
        bool operator==(const Result&) const = default;
    };
    struct FileResult {
        Result result;
        int64_t newOffset = 0;
        int64_t fileSize = 0;
        bool operator==(const FileResult&) const = default;
    };

    // Never fails; bytes after the last line feed are a partial line, left for later.
    static Result parse(std::string_view data);
    // Reads from `from` (from 0 when past the end); throws the FileError of the read.
    static FileResult parse(const std::filesystem::path& fileURL, int64_t from);

private:
    static std::optional<ClaudeHookEvent> makeEvent(const nlohmann::json& line);
};

}  // namespace morrowlake

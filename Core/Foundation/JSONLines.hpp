#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// Files of JSON lines, read from a byte offset and split at line feeds.
struct JSONLines {
    struct ReadResult {
        std::string bytes;        // from startOffset to the end of the file (any bytes)
        int64_t startOffset = 0;  // the offset asked, or 0 when it lay past the end
        int64_t fileSize = 0;
        bool operator==(const ReadResult&) const = default;
    };
    // Opens the file, measures its size, starts at `from` (at 0 when `from` is past the end or
    // negative) and reads to the end. No cut at a line end. Throws FileError (open, seek, read).
    static ReadResult read(const std::filesystem::path& fileURL, int64_t from);

    struct SplitResult {
        std::vector<std::string> lines;  // complete lines without their line feed; empty ones skipped
        int64_t consumedBytes = 0;       // just past the last line feed (0 when there is none)
        bool operator==(const SplitResult&) const = default;
    };
    static SplitResult split(std::string_view bytes);
};

}  // namespace morrowlake

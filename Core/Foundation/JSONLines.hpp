#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// Files of JSON lines, read from a byte offset and split at line feeds.
struct JSONLines {
    // What one pass reads at most; a longer line cannot be read at all and is passed over.
    static constexpr size_t maximumReadBytes = size_t{32} << 20;

    struct ReadResult {
        std::string bytes;        // from startOffset on, at most the limit (any bytes)
        int64_t startOffset = 0;  // the offset asked; 0 when it lay past the end; past a line longer than the limit
        int64_t fileSize = 0;
        // Whether the bytes run to the size measured at opening (else the limit cut them).
        bool reachesTheEnd() const { return startOffset + static_cast<int64_t>(bytes.size()) >= fileSize; }
        bool operator==(const ReadResult&) const = default;
    };
    // Opens the file (only a regular one: never a FIFO or a device), measures its size, starts
    // at `from` (at 0 when `from` is past the end or negative) and reads to that size, or
    // `limit` bytes when that comes first. No cut at a line end. A window of `limit` bytes
    // without a line feed starts a line that cannot be read: reading goes on after its end.
    // Throws FileError (open, not a regular file, read).
    static ReadResult read(const std::filesystem::path& fileURL, int64_t from, size_t limit = maximumReadBytes);

    struct SplitResult {
        std::vector<std::string> lines;  // complete lines without their line feed; empty ones skipped
        int64_t consumedBytes = 0;       // just past the last line feed (0 when there is none)
        bool operator==(const SplitResult&) const = default;
    };
    static SplitResult split(std::string_view bytes);
};

}  // namespace morrowlake

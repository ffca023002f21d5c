#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The session files below a Codex sessions folder and the names their cursors go by. Hidden
// entries are skipped (and hidden folders not entered), directory links are not followed, and
// a file that resolves to a place outside the folder is left out: we read Codex's own tree only.
struct CodexSessionFiles {
    struct Entry {
        std::filesystem::path file;
        std::optional<Instant> modified;  // the content modification date, when it can be read
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Every "*.jsonl" regular file (case-sensitive), sorted by full path; empty when the folder
    // cannot be enumerated.
    static std::vector<Entry> sessionFiles(const std::filesystem::path& folder);
    // The relative paths of the "*.jsonl" files whose modification date, in whole Unix
    // seconds, is at least `modifiedAfter`; in enumeration order.
    static std::vector<std::string> recentFiles(const std::filesystem::path& folder, int64_t modifiedAfter);

    // The file's path relative to the resolved folder path (no trailing slash): the resolved
    // file path without the folder and "/", or the file's last component when it resolves
    // elsewhere.
    static std::string relativePath(const std::filesystem::path& file, std::string_view folderPath);
    // "codex.file." followed by the relative path.
    static std::string stateKey(const std::filesystem::path& file, std::string_view folderPath);
    // Whether the file resolves to a place below the resolved folder path.
    static bool isInside(const std::filesystem::path& file, std::string_view folderPath);
    // The size in bytes; 0 when it cannot be read.
    static int64_t fileSize(const std::filesystem::path& file);
    // Whether it is a regular file (after links): nothing else is ever read, since a FIFO
    // would block the reader and a device may never end.
    static bool isRegularFile(const std::filesystem::path& file);
};

}  // namespace morrowlake

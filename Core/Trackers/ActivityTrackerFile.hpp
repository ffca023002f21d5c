#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Foundation/Clock.hpp"
#include "Core/Trackers/ActivityTracker.hpp"

namespace morrowlake {

// The user's trackers in trackers.json in the data folder. The file is never lost: only a
// file that was read and does not decode is moved aside, never over another file; one that
// cannot be read stays where it is, and a save refuses to replace a file that does not decode.
struct ActivityTrackerFile {
    static constexpr const char* fileName = "trackers.json";
    static constexpr const char* damagedPrefix = "trackers.damaged-";
    static constexpr const char* stampPattern = "yyyyMMdd-HHmmss";
    static constexpr std::size_t maxBytes = 16 * 1024 * 1024;
    static constexpr int maxSuffix = 99;

    struct LoadResult {
        enum class Status { loaded, damaged, missing };

        Status status = Status::missing;
        std::vector<ActivityTracker> trackers;            // loaded
        std::optional<std::filesystem::path> keptAt;      // damaged: the moved copy, absent when it stayed
        std::string reason;                               // damaged: what is wrong, for the user

        static LoadResult loaded(std::vector<ActivityTracker> trackers);
        static LoadResult damaged(std::optional<std::filesystem::path> keptAt, std::string reason);
        static LoadResult missing();

        friend bool operator==(const LoadResult&, const LoadResult&) = default;
    };

    // trackers.json inside the data folder.
    static std::filesystem::path url(const std::filesystem::path& dataFolder);

    // Never throws. A file that was read (at most 16 MiB, without blocking) and does not decode
    // is set aside; a file that cannot be read, or is no regular file, stays put.
    static LoadResult load(const std::filesystem::path& file, Instant now);
    // Moves the file to "trackers.damaged-<stamp>.json", or "-<n>.json" for n = 1…99 when taken,
    // the stamp in the process time zone. Never replaces a file. None when nothing moved.
    static std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, Instant now);
    // Compact JSON written atomically at 0600. Throws TrackerError when the file there does not
    // decode or cannot be read, and FileError when the write fails; the old file stays intact.
    static void save(const std::vector<ActivityTracker>& trackers, const std::filesystem::path& file);
};

}  // namespace morrowlake

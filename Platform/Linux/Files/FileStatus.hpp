#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morrowlake::platform::files {

// The metadata of one path from statx(2): identity numbers, size, mode and times. The birth
// time is absent where the file system does not keep one.
struct FileStatus {
    struct Time {
        int64_t seconds = 0;
        uint32_t nanoseconds = 0;
        double unixSeconds() const { return static_cast<double>(seconds) + nanoseconds / 1e9; }
        bool operator==(const Time&) const = default;
    };

    uint64_t device = 0;  // st_dev as one number (major and minor combined)
    uint64_t inode = 0;
    uint64_t size = 0;
    uint32_t mode = 0;    // type and permission bits
    std::optional<Time> birth;
    Time modification;

    bool isDirectory() const;
    bool isRegularFile() const;
    bool isSymbolicLink() const;

    // The status of `path` (of the link itself unless `followLinks`); none on failure, with
    // the error number in `error` when given.
    static std::optional<FileStatus> read(const std::string& path, bool followLinks = true, int* error = nullptr);
    // Whether the volume holding `path` is mounted read-only; none when that cannot be read.
    static std::optional<bool> isReadOnlyVolume(const std::string& path);
};

}  // namespace morrowlake::platform::files

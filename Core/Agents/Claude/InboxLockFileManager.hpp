#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The file-system calls the inbox lock makes, and the wall clock it ages the lock by.
class InboxLockFileManager {
public:
    virtual ~InboxLockFileManager() = default;
    // mkdir without creating parents; false on any failure (exists, no parent, no permission).
    virtual bool createDirectory(const std::filesystem::path& path, mode_t mode) const = 0;
    // The creation date, else the modification date; none when neither can be read.
    virtual std::optional<Instant> creationDate(const std::filesystem::path& path) const = 0;
    // rmdir; failures are ignored.
    virtual void removeDirectory(const std::filesystem::path& path) const = 0;
    virtual Instant now() const = 0;

    // The real file system and clock.
    static const InboxLockFileManager& standard();
};

}  // namespace morrowlake

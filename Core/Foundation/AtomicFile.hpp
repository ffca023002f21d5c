#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace morrowlake {

// The one atomic writer: a temporary file in the same folder (mode set before
// any byte is written), fsync, rename over the target, fsync of the folder.
// Throws FileError; leaves no temporary file behind on failure. The temporary
// (".<name>.tmp-XXXXXX") stays locked until renamed; one a killed writer left is
// removed by the next write of the same file.
struct AtomicFile {
    static void write(const std::filesystem::path& path, std::string_view contents, mode_t mode = 0600);

    // The points between the steps of `write`, for fault-injection tests.
    enum class Step {
        temporaryCreated,  // the temporary file exists with its mode, nothing written
        temporaryWritten,  // written and fsynced, not yet renamed
        renamed,           // renamed over the target, folder not yet fsynced
    };
    // Called at each step when set (tests only; e.g. a forked child that dies there). Not thread-safe.
    static std::function<void(Step)>& faultHookForTesting();
};

}  // namespace morrowlake

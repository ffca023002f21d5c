#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace morrowlake::platform::files {

enum class DirectoryScan {
    notOpened,  // missing, not a folder, or not readable
    finished,   // every entry, or `limit` of them, visited
    stopped,    // the visitor returned true
};

// Reads a folder's entry names one by one, at most `limit` of them ("." and ".." count),
// until `visit` returns true. The folder is opened O_DIRECTORY|O_NONBLOCK, so a FIFO or
// device under the name fails at once instead of blocking.
DirectoryScan scanDirectory(const std::string& path, std::size_t limit, const std::function<bool(std::string_view name)>& visit);

// The opens tried so far in this process by scanDirectory and readRegularFile, failed ones
// too: what a places build costs the disk, for the benchmarks.
std::uint64_t opensTried();
void countOpenTried();

}  // namespace morrowlake::platform::files

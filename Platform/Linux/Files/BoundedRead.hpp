#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace morrowlake::platform::files {

// At most `limit` bytes of a file (kernel files report no size, so it cannot be asked first);
// nothing when it cannot be opened or read.
std::optional<std::string> readBounded(const std::filesystem::path& path, std::size_t limit);

// At most `limit` bytes of a regular file (links followed); nothing for anything else. It is
// opened O_NONBLOCK and checked with fstat on the descriptor, so a FIFO, socket or device
// under the name (a link to /dev/zero) is never read and never blocks.
std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit);

}  // namespace morrowlake::platform::files

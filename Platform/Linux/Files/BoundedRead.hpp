#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace morrowlake::platform::files {

// At most `limit` bytes of a file (kernel files report no size, so it cannot be asked first);
// nothing when it cannot be opened or read.
std::optional<std::string> readBounded(const std::filesystem::path& path, std::size_t limit);

}  // namespace morrowlake::platform::files

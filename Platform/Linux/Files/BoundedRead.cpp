#include "Platform/Linux/Files/BoundedRead.hpp"

#include <fstream>

namespace morrowlake::platform::files {

std::optional<std::string> readBounded(const std::filesystem::path& path, std::size_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes(limit, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(limit));
    if (file.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

}  // namespace morrowlake::platform::files

#include "Core/Database/DatabaseFileState.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morrowlake {

DatabaseFileState::Value DatabaseFileState::of(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return missing;
    char header[16];
    size_t total = 0;
    while (total < sizeof header) {
        ssize_t count = ::read(fd, header + total, sizeof header - total);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        total += static_cast<size_t>(count);
    }
    bool failed = total == 0;
    ::close(fd);
    if (failed) return missing;
    static constexpr char plaintextHeader[16] = "SQLite format 3";  // with its zero byte
    if (total == sizeof header && std::memcmp(header, plaintextHeader, sizeof header) == 0) return plaintext;
    return encrypted;
}

}  // namespace morrowlake

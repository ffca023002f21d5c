#include "Platform/Linux/Files/DirectoryScan.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace morrowlake::platform::files {

namespace {

std::atomic<std::uint64_t> opens{0};

}  // namespace

std::uint64_t opensTried() { return opens.load(std::memory_order_relaxed); }

void countOpenTried() { opens.fetch_add(1, std::memory_order_relaxed); }

DirectoryScan scanDirectory(const std::string& path, std::size_t limit, const std::function<bool(std::string_view name)>& visit) {
    countOpenTried();
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return DirectoryScan::notOpened;
    DIR* directory = ::fdopendir(fd);
    if (!directory) {
        ::close(fd);
        return DirectoryScan::notOpened;
    }
    DirectoryScan result = DirectoryScan::finished;
    for (std::size_t read = 0; read < limit; ++read) {
        dirent* entry = ::readdir(directory);
        if (!entry) break;
        if (visit(entry->d_name)) {
            result = DirectoryScan::stopped;
            break;
        }
    }
    ::closedir(directory);
    return result;
}

}  // namespace morrowlake::platform::files

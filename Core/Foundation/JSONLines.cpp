#include "Core/Foundation/JSONLines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Core/Foundation/FileError.hpp"

namespace morrowlake {

JSONLines::ReadResult JSONLines::read(const std::filesystem::path& fileURL, int64_t from) {
    int fd = ::open(fileURL.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError::fromErrno(fileURL, errno, "Could not open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileError::fromErrno(fileURL, errno, "Could not measure");
    ReadResult result;
    result.fileSize = static_cast<int64_t>(st.st_size);
    result.startOffset = (from < 0 || from > result.fileSize) ? 0 : from;
    if (::lseek(fd, static_cast<off_t>(result.startOffset), SEEK_SET) < 0) {
        throw FileError::fromErrno(fileURL, errno, "Could not seek in");
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::fromErrno(fileURL, errno, "Could not read");
        }
        if (n == 0) break;
        result.bytes.append(buffer, static_cast<size_t>(n));
    }
    return result;
}

JSONLines::SplitResult JSONLines::split(std::string_view bytes) {
    SplitResult result;
    size_t start = 0;
    for (;;) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) break;
        if (end > start) result.lines.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
        result.consumedBytes = static_cast<int64_t>(start);
    }
    return result;
}

}  // namespace morrowlake

#include "Core/Foundation/JSONLines.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {

// Up to `count` bytes at `offset`; fewer only at the end of the file.
size_t readAt(int fd, const std::filesystem::path& fileURL, int64_t offset, char* into, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, into + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError::fromErrno(fileURL, errno, "Could not read");
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Where the line that runs through `from` ends, looked for up to `end` without keeping it.
std::optional<int64_t> lineEnd(int fd, const std::filesystem::path& fileURL, int64_t from, int64_t end) {
    char buffer[65536];
    while (from < end) {
        const size_t count = static_cast<size_t>(std::min<int64_t>(sizeof buffer, end - from));
        const size_t got = readAt(fd, fileURL, from, buffer, count);
        if (got == 0) break;
        if (const void* feed = std::memchr(buffer, '\n', got)) {
            return from + (static_cast<const char*>(feed) - buffer);
        }
        from += static_cast<int64_t>(got);
    }
    return std::nullopt;
}

}  // namespace

JSONLines::ReadResult JSONLines::read(const std::filesystem::path& fileURL, int64_t from, size_t limit) {
    // Non-blocking, so that opening a FIFO does not wait for a writer before it can be refused.
    int fd = ::open(fileURL.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw FileError::fromErrno(fileURL, errno, "Could not open");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) throw FileError::fromErrno(fileURL, errno, "Could not measure");
    if (!S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        throw FileError(fileURL, error, "Could not read " + fileURL.string() + ": it is not a regular file.");
    }
    ReadResult result;
    result.fileSize = static_cast<int64_t>(st.st_size);
    result.startOffset = (from < 0 || from > result.fileSize) ? 0 : from;
    limit = std::max<size_t>(limit, 1);
    for (;;) {
        const size_t count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(limit),
                                                                   result.fileSize - result.startOffset));
        result.bytes.resize(count);
        result.bytes.resize(readAt(fd, fileURL, result.startOffset, result.bytes.data(), count));
        if (result.bytes.size() < limit || result.bytes.find('\n') != std::string::npos) return result;
        const std::optional<int64_t> end =
            lineEnd(fd, fileURL, result.startOffset + static_cast<int64_t>(result.bytes.size()), result.fileSize);
        if (!end) {
            // Not finished yet: nothing of it is read until it is, and nothing is skipped.
            result.bytes.clear();
            return result;
        }
        Log::parser().notice("Passed over a line of %{public}lld bytes in %{private}s, longer than one read",
                             {static_cast<long long>(*end - result.startOffset), fileURL});
        result.startOffset = *end + 1;
    }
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

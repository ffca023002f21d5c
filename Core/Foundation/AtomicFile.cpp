#include "Core/Foundation/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

std::function<void(AtomicFile::Step)>& AtomicFile::faultHookForTesting() {
    static std::function<void(Step)> hook;
    return hook;
}

namespace {

void reach(AtomicFile::Step step) {
    auto& hook = AtomicFile::faultHookForTesting();
    if (hook) hook(step);
}

}  // namespace

void AtomicFile::write(const std::filesystem::path& path, std::string_view contents, mode_t mode) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');

    int fd = ::mkostemp(name.data(), O_CLOEXEC);  // created 0600
    if (fd < 0) throw FileError::fromErrno(path, errno, "Could not create a temporary file for");
    std::filesystem::path temporary(name.data());
    auto fail = [&](int error, const char* action) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        throw FileError::fromErrno(path, error, action);
    };

    if (::fchmod(fd, mode) != 0) fail(errno, "Could not set the permissions of");
    reach(Step::temporaryCreated);

    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, "Could not write");
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) fail(errno, "Could not flush");
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) fail(errno, "Could not write");
    reach(Step::temporaryWritten);

    if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno, "Could not replace");
    reach(Step::renamed);

    // The new name is in place; a failed folder flush only weakens durability, so it is logged.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 || (::fsync(folderFd) != 0 && errno != EINVAL)) {
        Log::app().error("Could not flush the folder of %{private}s: %{private}s", {path, FileError::describe(errno)});
    }
    if (folderFd >= 0) ::close(folderFd);
}

}  // namespace morrowlake

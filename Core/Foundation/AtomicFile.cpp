#include "Core/Foundation/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/LockedTemporary.hpp"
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
    LockedTemporary::removeStale(path, LockedTemporary::Shape::atomicWrite);
    // Locked until renamed, so a concurrent writer of the same file never takes it for a leftover.
    LockedTemporary temporary = LockedTemporary::create(
        (folder / ("." + path.filename().string() + ".tmp-XXXXXX")).string(), path,
        "Could not create a temporary file for");  // created 0600
    const int fd = temporary.fd();
    auto fail = [&](int error, const char* action) {
        temporary.closeFile();
        ::unlink(temporary.path().c_str());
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
    if (temporary.closeFile() != 0) fail(errno, "Could not write");
    reach(Step::temporaryWritten);

    if (::rename(temporary.path().c_str(), path.c_str()) != 0) fail(errno, "Could not replace");
    reach(Step::renamed);

    // The new name is in place; a failed folder flush only weakens durability, so it is logged.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 || (::fsync(folderFd) != 0 && errno != EINVAL)) {
        Log::app().error("Could not flush the folder of %{private}s: %{private}s", {path, FileError::describe(errno)});
    }
    if (folderFd >= 0) ::close(folderFd);
}

}  // namespace morrowlake

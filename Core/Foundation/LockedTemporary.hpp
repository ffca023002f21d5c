#pragma once

#include <filesystem>
#include <string>

namespace morrowlake {

// A temporary file beside its target, created 0600 from a mkstemp pattern and holding an
// exclusive flock (where the file system has them) for as long as the object lives. The lock is what tells a temporary still
// being written (by this process or another) from one a killed writer left behind, so that
// the next writer of the same target can remove the leftovers and nothing else.
class LockedTemporary {
public:
    // The temporaries our writers make beside a target named N (XXXXXX: six letters or digits):
    //  - atomicWrite: ".N.tmp-XXXXXX" (AtomicFile);
    //  - encryptedExport: "N.export-XXXXXX" and the engine's "N.export-XXXXXX-journal" (EncryptedExport).
    enum class Shape { atomicWrite, encryptedExport };

    // `pattern` ends in "XXXXXX". Throws FileError naming `target`, with `failure` as its
    // action ("Could not create a temporary file for"), when it cannot be created.
    static LockedTemporary create(std::string pattern, const std::filesystem::path& target, const char* failure);

    // Removes the temporaries of that shape beside `target` that are regular files of this
    // user held by no writer. Never throws: a failure is logged and the file stays.
    static void removeStale(const std::filesystem::path& target, Shape shape);

    LockedTemporary(LockedTemporary&& other) noexcept;
    LockedTemporary& operator=(LockedTemporary&&) = delete;
    LockedTemporary(const LockedTemporary&) = delete;
    LockedTemporary& operator=(const LockedTemporary&) = delete;
    // Releases the lock (the file itself stays where it is).
    ~LockedTemporary();

    const std::filesystem::path& path() const { return path_; }
    // The descriptor created with the file, open read-write; -1 once closed.
    int fd() const { return fd_; }
    // Closes fd() and gives ::close's result; the lock is held on until destruction.
    int closeFile();

private:
    LockedTemporary(std::filesystem::path path, int fd, int lockFd);

    std::filesystem::path path_;
    int fd_;
    int lockFd_;  // a duplicate of fd_, so the lock outlives closeFile()
};

}  // namespace morrowlake

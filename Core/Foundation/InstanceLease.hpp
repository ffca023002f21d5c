#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

class LeaseError : public MorrowlakeError {
public:
    enum class Kind { alreadyRunning, unavailable };

    // "Morrowlake is already running for this data folder."
    static LeaseError alreadyRunning(std::optional<pid_t> pid);
    // What the folder's state means for the history and what to do (a read-only disk, no
    // permission, a full disk, a missing folder; else "Could not lock the data folder."),
    // then the system's message and number in parentheses.
    static LeaseError unavailable(int errorNumber);

    Kind kind() const { return kind_; }
    std::optional<pid_t> pid() const { return pid_; }  // alreadyRunning
    int errorNumber() const { return errorNumber_; }   // unavailable

    bool operator==(const LeaseError& other) const {
        return kind_ == other.kind_ && pid_ == other.pid_ && errorNumber_ == other.errorNumber_;
    }

private:
    LeaseError(Kind kind, std::optional<pid_t> pid, int errorNumber, const char* text);
    Kind kind_;
    std::optional<pid_t> pid_;
    int errorNumber_;
};

// One process per data folder (or per application identifier): an exclusive, non-blocking
// flock(2) on "instance.lock" (created 0600, never opened truncated), into which the holder
// writes "pid\n" once it holds the lock. The lock lasts until the lease is destroyed or
// released, or the process ends. flock locks belong to the open file, so a second lease in the
// same process is refused too. Throws LeaseError.
class InstanceLease {
public:
    using LeaseError = morrowlake::LeaseError;
    static constexpr const char* fileName = "instance.lock";

    explicit InstanceLease(const std::filesystem::path& container);

    // The lease of an application identifier: below `root` when given, else below the per-user
    // folder "/tmp/com.morrowlake.instances-<uid>" (created 0700 when missing; it must be a real
    // folder, not a link, owned by the user with no group or other permission, else
    // unavailable(EACCES)); then "morrowlake-instances/<identifier>/" (0700). An identifier that
    // is empty, ".", "..", or holds "/" or a NUL gives unavailable(EINVAL).
    static InstanceLease application(std::string_view identifier,
                                     const std::optional<std::filesystem::path>& root = std::nullopt);
    // The same with another per-user folder in place of the one in /tmp (tests).
    static InstanceLease application(std::string_view identifier, const std::optional<std::filesystem::path>& root,
                                     const std::filesystem::path& perUserFolder);

    // "/tmp/com.morrowlake.instances-<uid>".
    static std::filesystem::path perUserFolder();
    // Creates the per-user folder when missing and checks it as described; throws LeaseError.
    static void checkPerUserFolder(const std::filesystem::path& folder);

    InstanceLease(InstanceLease&& other) noexcept;
    InstanceLease& operator=(InstanceLease&& other) noexcept;
    InstanceLease(const InstanceLease&) = delete;
    InstanceLease& operator=(const InstanceLease&) = delete;
    ~InstanceLease();

    // Gives the lock up (the file stays); idempotent.
    void release();
    bool isHeld() const { return fd_ >= 0; }
    const std::filesystem::path& lockFileURL() const { return lockFile_; }

private:
    std::filesystem::path lockFile_;
    int fd_ = -1;
};

}  // namespace morrowlake

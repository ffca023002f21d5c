#include "Core/Agents/Claude/InboxLockFileManager.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Linux/Files/FileStatus.hpp"

namespace morrowlake {

namespace {

class StandardInboxLockFileManager final : public InboxLockFileManager {
public:
    bool createDirectory(const std::filesystem::path& path, mode_t mode) const override {
        if (::mkdir(path.c_str(), mode) != 0) return false;
        // mkdir obeys the umask; the lock is 0700 whatever the umask is.
        ::chmod(path.c_str(), mode);
        return true;
    }

    std::optional<Instant> creationDate(const std::filesystem::path& path) const override {
        auto status = platform::files::FileStatus::read(path.string(), false);
        if (!status) return std::nullopt;
        const auto time = status->birth.value_or(status->modification);
        return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::seconds(time.seconds) +
                                                                     std::chrono::nanoseconds(time.nanoseconds)));
    }

    void removeDirectory(const std::filesystem::path& path) const override { ::rmdir(path.c_str()); }

    Instant now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace

const InboxLockFileManager& InboxLockFileManager::standard() {
    static const StandardInboxLockFileManager manager;
    return manager;
}

}  // namespace morrowlake

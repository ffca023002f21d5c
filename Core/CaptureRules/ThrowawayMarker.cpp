#include "Core/CaptureRules/ThrowawayMarker.hpp"

#include <sys/stat.h>

#include <exception>
#include <system_error>

#include "Core/Foundation/AtomicFile.hpp"

namespace morrowlake {

bool ThrowawayMarker::isMarked(const std::filesystem::path& directory) {
    struct stat info{};
    return ::lstat((directory / fileName).c_str(), &info) == 0;
}

bool ThrowawayMarker::markContainer(const std::filesystem::path& directory,
                                    const std::function<bool(const std::string&)>& isTemporary) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (isMarked(directory)) return true;

    if (!std::filesystem::is_directory(directory, error)) return false;
    bool empty = std::filesystem::is_empty(directory, error);
    if (error) return false;
    if (empty || (isTemporary && isTemporary(directory.string()))) {
        try {
            AtomicFile::write(directory / fileName, "", 0600);
        } catch (const std::exception&) {
            // An unwritable folder simply stays unmarked.
        }
    }
    return isMarked(directory);
}

}  // namespace morrowlake

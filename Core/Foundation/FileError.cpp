#include "Core/Foundation/FileError.hpp"

#include <cstring>

namespace morrowlake {

FileError::FileError(std::filesystem::path path, int errorNumber, std::string sentence)
    : MorrowlakeError(std::move(sentence)), path_(std::move(path)), errorNumber_(errorNumber) {}

std::string FileError::describe(int errorNumber) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in `buffer`.
    const char* text = ::strerror_r(errorNumber, buffer, sizeof buffer);
    return text ? std::string(text) : "error " + std::to_string(errorNumber);
}

FileError FileError::fromErrno(const std::filesystem::path& path, int errorNumber, std::string_view action) {
    std::string sentence(action);
    sentence += " ";
    sentence += path.string();
    sentence += ": ";
    sentence += describe(errorNumber);
    sentence += " (error " + std::to_string(errorNumber) + ").";
    return FileError(path, errorNumber, std::move(sentence));
}

}  // namespace morrowlake

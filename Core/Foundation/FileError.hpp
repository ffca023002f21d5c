#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

class FileError : public MorrowlakeError {
public:
    FileError(std::filesystem::path path, int errorNumber, std::string sentence);
    const std::filesystem::path& path() const { return path_; }
    int errorNumber() const { return errorNumber_; }

    // "<action> <path>: <system text> (error N)." e.g. fromErrno(p, errno, "Could not open").
    static FileError fromErrno(const std::filesystem::path& path, int errorNumber, std::string_view action);
    // The system's text for an error number (thread-safe).
    static std::string describe(int errorNumber);

private:
    std::filesystem::path path_;
    int errorNumber_;
};

}  // namespace morrowlake

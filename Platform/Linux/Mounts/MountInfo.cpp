#include "Platform/Linux/Mounts/MountInfo.hpp"

#include <fstream>

namespace morrowlake::platform::mounts {

namespace {

// Large container hosts list thousands of mounts; more than this is not a real table.
constexpr std::size_t maximumTableBytes = 16 * 1024 * 1024;

std::string unescaped(std::string_view field) {
    std::string result;
    result.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            result += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        result += field[i];
    }
    return result;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        if (end > start) result.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

}  // namespace

std::vector<MountInfoEntry> parseMountInfo(std::string_view text) {
    std::vector<MountInfoEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::vector<std::string_view> parts = fields(text.substr(start, end - start));
        start = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-") ++separator;
        if (separator + 2 >= parts.size()) continue;
        entries.push_back({unescaped(parts[4]), unescaped(parts[separator + 1]), unescaped(parts[separator + 2])});
    }
    return entries;
}

std::optional<std::vector<MountInfoEntry>> readMountInfo(const std::string& path) {
    // Read in chunks: the kernel reports no size, and most tables are a few kilobytes.
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text;
    char chunk[64 * 1024];
    while (text.size() < maximumTableBytes && file.read(chunk, sizeof chunk), file.gcount() > 0)
        text.append(chunk, static_cast<std::size_t>(file.gcount()));
    if (file.bad()) return std::nullopt;
    return parseMountInfo(text);
}

}  // namespace morrowlake::platform::mounts

#include "Platform/Linux/Host/HostInfo.hpp"

#include <limits.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <sstream>

#include "Platform/Linux/Files/BoundedRead.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake::platform::host {
namespace {

// Configuration files are small; anything longer is not one.
constexpr std::size_t fileLimit = 64 * 1024;

std::string trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// One shell-style word: quoted pieces and bare characters up to an unquoted blank or "#".
std::string unquoted(std::string_view value) {
    std::string out;
    size_t i = 0;
    while (i < value.size()) {
        char c = value[i];
        if (c == '"') {
            for (++i; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size() &&
                    std::string_view("\"\\$`").find(value[i + 1]) != std::string_view::npos) {
                    ++i;
                }
                out += value[i];
            }
            ++i;
        } else if (c == '\'') {
            for (++i; i < value.size() && value[i] != '\''; ++i) out += value[i];
            ++i;
        } else if (c == '\\' && i + 1 < value.size()) {
            out += value[i + 1];
            i += 2;
        } else if (c == ' ' || c == '\t' || c == '#') {
            break;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text::validUTF8(text);
}

std::optional<std::string> fileValue(const std::filesystem::path& file, std::string_view key) {
    std::optional<std::string> contents = files::readRegularFile(file.string(), fileLimit);
    if (!contents) return std::nullopt;
    return assignmentValue(*contents, key);
}

}  // namespace

const std::vector<std::filesystem::path>& defaultOSReleaseFiles() {
    static const std::vector<std::filesystem::path> files = {"/etc/os-release", "/usr/lib/os-release"};
    return files;
}

std::optional<std::string> assignmentValue(std::string_view text, std::string_view key) {
    std::optional<std::string> found;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        std::string entry = trimmed(line);
        if (entry.empty() || entry[0] == '#') continue;
        size_t equals = entry.find('=');
        if (equals == std::string::npos || trimmed(std::string_view(entry).substr(0, equals)) != key) continue;
        found = unquoted(trimmed(std::string_view(entry).substr(equals + 1)));
    }
    return found;
}

std::optional<std::string> hostName() {
    char buffer[HOST_NAME_MAX + 1] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
    return nonEmpty(buffer);
}

std::optional<std::string> prettyHostName(const std::filesystem::path& machineInfo) {
    std::optional<std::string> value = fileValue(machineInfo, "PRETTY_HOSTNAME");
    return value ? nonEmpty(trimmed(*value)) : std::nullopt;
}

std::optional<std::string> osPrettyName(const std::vector<std::filesystem::path>& files) {
    for (const std::filesystem::path& file : files) {
        std::optional<std::string> contents = files::readRegularFile(file.string(), fileLimit);
        if (!contents) continue;
        std::optional<std::string> value = assignmentValue(*contents, "PRETTY_NAME");
        return value ? nonEmpty(trimmed(*value)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> kernelRelease() {
    struct utsname names {};
    if (uname(&names) != 0) return std::nullopt;
    return nonEmpty(names.release);
}

std::optional<std::string> hardwareModel(const std::filesystem::path& productName,
                                         const std::filesystem::path& deviceTreeModel) {
    if (std::optional<std::string> product = files::readBounded(productName, 4096)) {
        if (std::optional<std::string> name = nonEmpty(trimmed(*product))) return name;
    }
    if (std::optional<std::string> model = files::readBounded(deviceTreeModel, 4096)) {
        std::string text = model->substr(0, model->find('\0'));
        if (std::optional<std::string> name = nonEmpty(trimmed(text))) return name;
    }
    return std::nullopt;
}

int64_t onlineProcessors() {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? count : 1;
}

uint64_t physicalMemoryBytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::optional<int64_t> availableBytes(const std::filesystem::path& path) {
    struct statvfs volume {};
    if (statvfs(path.c_str(), &volume) != 0) return std::nullopt;
    unsigned __int128 bytes = static_cast<unsigned __int128>(volume.f_bavail) * volume.f_frsize;
    if (bytes > static_cast<unsigned __int128>(INT64_MAX)) return INT64_MAX;
    return static_cast<int64_t>(bytes);
}

}  // namespace morrowlake::platform::host

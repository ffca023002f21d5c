#include "Platform/Linux/Proc/ProcReader.hpp"

#include <unistd.h>

#include "Platform/Linux/Files/BoundedRead.hpp"

#include "Platform/Linux/Text/UTF8Text.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

namespace morrowlake::platform::proc {
namespace {

using files::readBounded;

}  // namespace

ProcReader::ProcReader(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path ProcReader::entry(int32_t pid, const char* name) const {
    return root_ / std::to_string(pid) / name;
}

std::optional<std::string> ProcReader::executablePath(int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(entry(pid, "exe"), error);
    if (error) return std::nullopt;
    std::string path = target.string();
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    if (path.empty()) return std::nullopt;
    return text::validUTF8(path);
}

std::optional<int32_t> ProcReader::parentPID(int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    auto stat = readBounded(entry(pid, "stat"), maximumSmallFileBytes);
    if (!stat) return std::nullopt;
    // "pid (comm) state ppid …": the command may hold spaces and parentheses, so take the last ")".
    std::size_t close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::string_view rest(*stat);
    rest.remove_prefix(close + 1);
    auto skipSpaces = [&rest] {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    };
    skipSpaces();
    std::size_t stateEnd = rest.find(' ');
    if (stateEnd == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(stateEnd);
    skipSpaces();
    int32_t parent = 0;
    auto [end, status] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    if (status != std::errc() || end == rest.data()) return std::nullopt;
    if (end != rest.data() + rest.size() && *end != ' ') return std::nullopt;
    if (parent < 0) return std::nullopt;
    return parent;
}

std::optional<uint64_t> ProcReader::startTicks(int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    auto stat = readBounded(entry(pid, "stat"), maximumSmallFileBytes);
    if (!stat) return std::nullopt;
    std::size_t close = stat->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // Fields after the command: state is field 3, so start time (22) is the 20th of the rest.
    std::string_view rest(*stat);
    rest.remove_prefix(close + 1);
    std::string_view field;
    for (int index = 3; index <= 22; ++index) {
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::size_t end = rest.find(' ');
        field = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        if (field.empty()) return std::nullopt;
    }
    uint64_t ticks = 0;
    auto [ticksEnd, ticksStatus] = std::from_chars(field.data(), field.data() + field.size(), ticks);
    if (ticksStatus != std::errc() || ticksEnd != field.data() + field.size()) return std::nullopt;
    return ticks;
}

std::optional<double> ProcReader::startTime(int32_t pid) const {
    std::optional<uint64_t> ticks = startTicks(pid);
    if (!ticks) return std::nullopt;
    auto system = readBounded(root_ / "stat", maximumSmallFileBytes);
    if (!system) return std::nullopt;
    std::size_t at = system->find("\nbtime ");
    if (at == std::string::npos) return std::nullopt;
    const char* begin = system->data() + at + 7;
    uint64_t boot = 0;
    auto [bootEnd, bootStatus] = std::from_chars(begin, system->data() + system->size(), boot);
    if (bootStatus != std::errc() || bootEnd == begin) return std::nullopt;
    long perSecond = ::sysconf(_SC_CLK_TCK);
    if (perSecond <= 0) return std::nullopt;
    return static_cast<double>(boot) + static_cast<double>(*ticks) / static_cast<double>(perSecond);
}

std::optional<std::string> ProcReader::environmentValue(int32_t pid, std::string_view name) const {
    if (pid <= 0 || name.empty()) return std::nullopt;
    auto environ = readBounded(entry(pid, "environ"), maximumEnvironmentBytes);
    if (!environ) return std::nullopt;
    std::string_view all(*environ);
    while (!all.empty()) {
        std::size_t end = all.find('\0');
        std::string_view variable = all.substr(0, end);
        if (variable.size() > name.size() && variable.starts_with(name) && variable[name.size()] == '=')
            return text::validUTF8(variable.substr(name.size() + 1));
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    return std::nullopt;
}

std::vector<std::string> ProcReader::cgroupPaths(int32_t pid) const {
    std::vector<std::string> paths;
    if (pid <= 0) return paths;
    auto content = readBounded(entry(pid, "cgroup"), maximumSmallFileBytes);
    if (!content) return paths;
    std::string_view all(*content);
    while (!all.empty()) {
        std::size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        // "hierarchy-ID:controllers:path"; the path may itself hold ":".
        std::size_t first = line.find(':');
        std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second != std::string_view::npos) paths.push_back(text::validUTF8(line.substr(second + 1)));
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    return paths;
}

}  // namespace morrowlake::platform::proc

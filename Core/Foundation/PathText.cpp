#include "Core/Foundation/PathText.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace morrowlake {

bool PathText::isClean(std::string_view text) {
    if (text.empty()) return true;
    if (text.front() == '~') return false;
    if (text.find("//") != std::string_view::npos) return false;
    if (text.size() > 1 && text.back() == '/') return false;
    return true;
}

std::string PathText::trimmingTrailingSlashes(std::string_view text) {
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

namespace {

std::string homeOfUser(const std::string& name) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    int rc = name.empty() ? ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result)
                          : ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result);
    if (rc != 0 || result == nullptr || result->pw_dir == nullptr) return {};
    return result->pw_dir;
}

}  // namespace

std::string passwordDatabaseHome() { return homeOfUser(""); }

std::string currentHomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::string home = homeOfUser("");
    return home.empty() ? "/" : home;
}

std::vector<std::string> PathText::components(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.emplace_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string PathText::expandingTilde(std::string_view text) { return expandingTilde(text, currentHomeDirectory()); }

std::string PathText::expandingTilde(std::string_view text, std::string_view home) {
    if (text.empty() || text.front() != '~') return std::string(text);
    size_t slash = text.find('/');
    std::string_view user = text.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    std::string base;
    if (user.empty()) {
        base = std::string(home);
    } else {
        base = homeOfUser(std::string(user));
        if (base.empty()) return std::string(text);
    }
    if (base.size() > 1 && base.back() == '/' && !rest.empty()) base.pop_back();
    return base + std::string(rest);
}

}  // namespace morrowlake

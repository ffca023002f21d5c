#include "Platform/Linux/Desktop/DesktopEntries.hpp"

#include "Platform/Linux/Text/UTF8Text.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <system_error>

namespace morrowlake::platform::desktop {
namespace {

namespace fs = std::filesystem;

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The string escapes of the format: \s \n \t \r \\.
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        char next = value[++i];
        switch (next) {
            case 's': out.push_back(' '); break;
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            default: out.push_back(next); break;
        }
    }
    return out;
}

// The base name of the program an Exec line runs, skipping a leading "env VAR=value …".
std::optional<std::string> programOf(std::string_view exec) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == '\\' && quoted && i + 1 < exec.size()) {
            word.push_back(exec[++i]);
        } else if (c == ' ' && !quoted) {
            if (any || !word.empty()) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word.push_back(c);
        }
        if (words.size() > 16) break;
    }
    if (any || !word.empty()) words.push_back(word);
    std::size_t at = 0;
    if (at < words.size() && fs::path(words[at]).filename() == "env") {
        ++at;
        while (at < words.size() && words[at].find('=') != std::string::npos) ++at;
    }
    if (at >= words.size()) return std::nullopt;
    std::string base = fs::path(words[at]).filename().string();
    if (base.empty()) return std::nullopt;
    return base;
}

std::optional<std::string> nonEmpty(std::string value) {
    if (value.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::vector<fs::path> DesktopEntries::defaultDataDirectories() {
    std::vector<fs::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome == '/') folders.emplace_back(dataHome);
    else if (home && *home) folders.push_back(fs::path(home) / ".local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string_view list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        std::size_t end = list.find(':');
        std::string_view folder = list.substr(0, end);
        if (!folder.empty() && folder.front() == '/') folders.emplace_back(std::string(folder));
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return folders;
}

DesktopEntries::DesktopEntries(std::vector<fs::path> dataDirectories) : dataDirectories_(std::move(dataDirectories)) {}

std::vector<fs::path> DesktopEntries::applicationFolders() const {
    std::vector<fs::path> folders;
    for (const auto& data : dataDirectories_) folders.push_back(data / "applications");
    return folders;
}

std::optional<DesktopEntry> DesktopEntries::parse(const fs::path& path, std::string id) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    if (error || size > maximumFileBytes) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    DesktopEntry entry;
    entry.id = std::move(id);
    entry.path = path;
    bool inGroup = false, sawGroup = false;
    std::string line;
    while (std::getline(file, line)) {
        std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            inGroup = text == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = trimmed(text.substr(0, equals));
        std::string value = text::validUTF8(unescaped(trimmed(text.substr(equals + 1))));
        if (key == "Name") entry.name = nonEmpty(value);
        else if (key == "StartupWMClass") entry.startupWMClass = nonEmpty(value);
        else if (key == "Exec") entry.program = programOf(value);
        else if (key == "Icon") entry.icon = nonEmpty(value);
        else if (key == "Hidden") entry.hidden = value == "true";
    }
    if (!sawGroup) return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntries::entry(std::string_view id) const {
    if (id.empty() || id.find('/') != std::string_view::npos || id == "." || id == "..") return std::nullopt;
    std::string file = std::string(id) + ".desktop";
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        fs::path path = folder / file;
        if (!fs::is_regular_file(path, error)) continue;
        auto found = parse(path, std::string(id));
        if (!found) continue;
        if (found->hidden) return std::nullopt;
        return found;
    }
    // An id of a file in a subfolder ("kde4-dolphin" for kde4/dolphin.desktop).
    auto all = index();
    for (const auto& candidate : all->entries)
        if (candidate.id == id) return candidate;
    return std::nullopt;
}

std::vector<fs::file_time_type> DesktopEntries::currentStamps() const {
    std::vector<fs::file_time_type> stamps;
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        auto stamp = fs::last_write_time(folder, error);
        stamps.push_back(error ? fs::file_time_type::min() : stamp);
    }
    return stamps;
}

std::shared_ptr<const DesktopEntries::Index> DesktopEntries::index() const {
    auto stamps = currentStamps();
    std::lock_guard lock(mutex_);
    if (index_ && index_->stamps == stamps) return index_;
    auto built = std::make_shared<Index>();
    built->stamps = stamps;
    std::set<std::string> seen;
    std::size_t files = 0;
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        if (error) continue;
        std::vector<std::pair<std::string, fs::path>> found;
        for (fs::recursive_directory_iterator end; it != end && files < maximumFiles; it.increment(error)) {
            if (error) break;
            if (it.depth() > 3) {
                it.disable_recursion_pending();
                continue;
            }
            const fs::path& path = it->path();
            if (path.extension() != ".desktop" || !it->is_regular_file(error)) continue;
            ++files;
            std::string id = path.lexically_relative(folder).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            found.emplace_back(std::move(id), path);
        }
        std::sort(found.begin(), found.end());  // directory order is arbitrary
        for (auto& [id, path] : found) {
            if (!seen.insert(id).second) continue;  // a folder earlier in the list wins
            auto parsed = parse(path, id);
            if (parsed && !parsed->hidden) built->entries.push_back(std::move(*parsed));
        }
    }
    index_ = built;
    return index_;
}

std::optional<DesktopEntry> DesktopEntries::entryForWindowClass(const std::optional<std::string>& instanceName,
                                                                const std::optional<std::string>& className) const {
    std::vector<std::string_view> names;
    if (className && !className->empty()) names.push_back(*className);
    if (instanceName && !instanceName->empty()) names.push_back(*instanceName);
    if (names.empty()) return std::nullopt;
    auto all = index();
    auto lastPart = [](std::string_view id) {
        std::size_t dot = id.rfind('.');
        return dot == std::string_view::npos ? id : id.substr(dot + 1);
    };
    for (std::string_view name : names)
        for (const auto& candidate : all->entries)
            if (candidate.startupWMClass && equalsIgnoringASCIICase(*candidate.startupWMClass, name)) return candidate;
    for (std::string_view name : names)
        for (const auto& candidate : all->entries)
            if (equalsIgnoringASCIICase(candidate.id, name)) return candidate;
    for (std::string_view name : names)
        for (const auto& candidate : all->entries)
            if (candidate.id.find('.') != std::string::npos && equalsIgnoringASCIICase(lastPart(candidate.id), name))
                return candidate;
    return std::nullopt;
}

}  // namespace morrowlake::platform::desktop

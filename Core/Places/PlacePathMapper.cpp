#include "Core/Places/PlacePathMapper.hpp"

#include <algorithm>
#include <filesystem>

#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/CaptureRules/GeneratedName.hpp"
#include "Core/Foundation/PathText.hpp"
#include "Core/Places/TransientArtifacts.hpp"
#include "Platform/Linux/Files/BoundedRead.hpp"
#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {

namespace {

std::string joined(const std::vector<std::string>& parts, size_t from = 0) {
    std::string result;
    for (size_t i = from; i < parts.size(); ++i) {
        if (i > from) result += '/';
        result += parts[i];
    }
    return result;
}

void removeWorktreeRun(std::vector<std::string>& parts) {
    if (auto segment = TransientArtifacts::worktreeSegment(parts))
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(segment->first),
                    parts.begin() + static_cast<std::ptrdiff_t>(segment->second));
}

// Line feed, vertical tab, form feed, carriage return, and U+0085, U+2028, U+2029 in UTF-8.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    size_t start = 0;
    auto cut = [&](size_t end, size_t width) {
        if (end > start) result.push_back(text.substr(start, end - start));
        start = end + width;
    };
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            cut(i, 1);
            i += 1;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            cut(i, 2);
            i += 2;
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            cut(i, 3);
            i += 3;
        } else {
            ++i;
        }
    }
    cut(text.size(), 0);
    return result;
}

// No tilde, no empty, "." or ".." component and no trailing slash: already standard, so
// the costly lexical normalisation of std::filesystem is skipped.
bool isStandard(std::string_view path) {
    if (path.empty() || path.front() == '~' || path.back() == '/') return false;
    size_t start = path.front() == '/' ? 1 : 0;
    for (;;) {
        size_t end = std::min(path.find('/', start), path.size());
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == path.size()) return true;
        start = end + 1;
    }
}

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

WorktreeResolver::WorktreeResolver() : WorktreeResolver(&platform::files::readRegularFile) { readsFiles_ = true; }

WorktreeResolver::WorktreeResolver(FileReader reader) : reader_(std::move(reader)) {}

WorktreeResolver::WorktreeResolver(const WorktreeResolver& other)
    : reader_(other.reader_),
      readsFiles_(other.readsFiles_),
      markers_(other.markers_),
      fileFolders_(other.fileFolders_) {}

WorktreeResolver& WorktreeResolver::operator=(const WorktreeResolver& other) {
    if (this != &other) *this = WorktreeResolver(other);
    return *this;
}

bool WorktreeResolver::answerThrough(WorktreeResolver& other) {
    WorktreeResolver* target = &other;
    while (target->through_) target = target->through_;
    if (target == this || !readsFiles_ || !target->readsFiles_) return false;
    through_ = target;
    return true;
}

std::optional<std::string> WorktreeResolver::canonical(std::string_view path, const std::optional<std::string>& notAbove,
                                                       bool isFolder) {
    if (through_) return through_->canonical(path, notAbove, isFolder);
    std::string c = PathText::trimmingTrailingSlashes(path);
    // The file takes the first step of the walk without a read. Every file of a folder walks
    // on from that folder alike, so the folder's answer is kept and the name added to it.
    if (!isFolder && c.size() > 1) {
        size_t slash = c.rfind('/');
        if (slash == std::string::npos || slash == 0) return std::nullopt;
        const std::string_view name = std::string_view(c).substr(slash + 1);
        walkKey_.assign(notAbove ? "1" : "0");
        if (notAbove) walkKey_.append(*notAbove).append(1, '\0');
        walkKey_.append(c, 0, slash);
        auto found = fileFolders_.find(walkKey_);
        if (found == fileFolders_.end()) found = fileFolders_.emplace(walkKey_, walk(c.substr(0, slash), notAbove, 1)).first;
        if (!found->second) return std::nullopt;
        return PlacePathMapper::joinPath(*found->second, name);
    }
    return walk(std::move(c), notAbove, 0);
}

std::optional<std::string> WorktreeResolver::walk(std::string c, const std::optional<std::string>& notAbove, int examined) {
    // Every folder of the walk is a leading part of `c`, kept by its length; a text is made
    // only for the answer.
    auto below = [&notAbove](std::string_view folder) {
        const std::string& limit = *notAbove;
        if (!folder.starts_with(limit)) return false;
        return limit.ends_with('/') || (folder.size() > limit.size() && folder[limit.size()] == '/');
    };
    for (size_t length = c.size(); length > 1 && examined < maximumDepth; ++examined) {
        const std::string_view folder = std::string_view(c).substr(0, length);
        if (notAbove && !below(folder)) return std::nullopt;
        walkFolder_.assign(folder);
        if (std::optional<std::string> repository = nearestRepository(walkFolder_, length == c.size())) {
            // The steps taken below it, in order; an empty one adds nothing.
            std::string answer = std::move(*repository);
            std::string_view rest = std::string_view(c).substr(length);
            while (!rest.empty()) {
                rest.remove_prefix(1);
                const size_t slash = std::min(rest.find('/'), rest.size());
                answer = PlacePathMapper::joinPath(answer, rest.substr(0, slash));
                rest.remove_prefix(slash);
            }
            return answer;
        }
        const size_t slash = folder.rfind('/');
        if (slash == std::string_view::npos || slash == 0) return std::nullopt;
        length = slash;
    }
    return std::nullopt;
}

// The walk's folders carry no trailing slash but the root, so most are their own key.
std::optional<std::string> WorktreeResolver::nearestRepository(const std::string& folder, bool start) {
    if (folder.size() > 1 && folder.ends_with('/')) return repository(folder);
    auto it = markers_.find(folder);
    if (it == markers_.end()) {
        const bool absent = absent_ && (*absent_)(folder, start);
        it = markers_.emplace(folder, absent ? std::string() : readMarker(folder).value_or("")).first;
    }
    if (it->second.empty()) return std::nullopt;
    return it->second;
}

std::optional<std::string> WorktreeResolver::repository(std::string_view folder) {
    if (through_) return through_->repository(folder);
    std::string key = PathText::trimmingTrailingSlashes(folder);
    auto it = markers_.find(key);
    if (it == markers_.end()) it = markers_.emplace(key, readMarker(key).value_or("")).first;
    if (it->second.empty()) return std::nullopt;
    return it->second;
}

std::optional<std::string> WorktreeResolver::readMarker(std::string_view folder) const {
    // One byte more than allowed tells an oversized file from one of exactly the limit.
    std::optional<std::string> text = reader_(PlacePathMapper::joinPath(folder, ".git"), maximumMarkerBytes + 1);
    if (!text || text->size() > maximumMarkerBytes) return std::nullopt;
    if (platform::text::validUTF8(*text) != *text) return std::nullopt;
    return repository(*text, folder);
}

std::optional<std::string> WorktreeResolver::repository(std::string_view marker, std::string_view directory) {
    std::string value;
    for (std::string_view line : lines(marker)) {
        line = trimmedSpacesAndTabs(line);
        if (!line.starts_with("gitdir:")) continue;
        std::string_view rest = trimmedSpacesAndTabs(line.substr(7));
        if (!rest.empty()) {
            value = rest;
            break;
        }
    }
    if (value.empty()) return std::nullopt;
    if (!value.starts_with('/')) value = PlacePathMapper::joinPath(directory, value);
    value = PlacePathMapper::standardized(value);
    size_t found = value.find("/.git/worktrees/");
    if (found == std::string::npos || found == 0) return std::nullopt;
    return value.substr(0, found);
}

PlacePathMapper::PlacePathMapper(bool foldsWorktrees, bool elidesGeneratedNames, WorktreeResolver worktrees)
    : foldsWorktrees_(foldsWorktrees), elidesGeneratedNames_(elidesGeneratedNames), worktrees_(std::move(worktrees)) {}

PlacePathMapper PlacePathMapper::standard() { return PlacePathMapper(true, true); }

PlacePathMapper PlacePathMapper::raw() { return PlacePathMapper(false, false); }

std::vector<std::string> PlacePathMapper::changeComponents(std::string_view root, std::string_view relative,
                                                           bool isFolder) {
    std::vector<std::string> parts = splitPath(relative);
    if (parts.empty()) return parts;
    if (foldsWorktrees_) {
        const std::string name = parts.back();
        removeWorktreeRun(parts);
        if (parts.empty()) return parts;
        const std::string rootPath = DirectoryLabel::normalize(root);
        // Only while the file is still the last component may its own step be skipped.
        const bool endsInFile = !isFolder && parts.back() == name;
        if (std::optional<std::string> answer =
                worktrees_.canonical(joinPath(rootPath, joined(parts)), rootPath, !endsInFile)) {
            const std::string prefix = rootPath.ends_with('/') ? rootPath : rootPath + "/";
            if (*answer == rootPath) parts.clear();
            else if (answer->starts_with(prefix)) parts = splitPath(std::string_view(*answer).substr(prefix.size()));
        }
    }
    if (elidesGeneratedNames_) {
        std::vector<std::string> kept;
        kept.reserve(parts.size());
        for (size_t i = 0; i < parts.size(); ++i)
            if (!GeneratedName::isGenerated(parts[i], i + 1 == parts.size())) kept.push_back(std::move(parts[i]));
        parts = std::move(kept);
    }
    return parts;
}

std::string PlacePathMapper::workdir(std::string_view folder, bool isFolder) {
    if (workdirs_) {
        std::string key(1, isFolder ? 'd' : 'f');
        key.append(folder);
        auto found = workdirs_->find(key);
        if (found == workdirs_->end()) {
            std::shared_ptr<WorkdirMemo> memo = std::move(workdirs_);
            found = memo->emplace(std::move(key), workdir(folder, isFolder)).first;
            workdirs_ = std::move(memo);
        }
        return found->second;
    }
    std::string n = DirectoryLabel::normalize(folder);
    if (!foldsWorktrees_ || n.empty()) return n;
    const std::string name = n.substr(n.rfind('/') == std::string::npos ? 0 : n.rfind('/') + 1);
    // Every worktree run has a "worktrees" in its names: a path without one needs no split.
    if (n.starts_with('/') && n.find("worktrees") != std::string::npos) {
        std::vector<std::string> parts = splitPath(n);
        if (TransientArtifacts::worktreeSegment(parts)) {
            removeWorktreeRun(parts);
            if (!parts.empty()) n = "/" + joined(parts);
        }
    }
    const bool endsInFile = !isFolder && n.ends_with("/" + name);
    if (std::optional<std::string> answer = worktrees_.canonical(n, std::nullopt, !endsInFile)) n = std::move(*answer);
    return n;
}

std::vector<std::string> PlacePathMapper::splitPath(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}

std::string PlacePathMapper::joinPath(std::string_view folder, std::string_view relative) {
    if (relative.empty()) return std::string(folder);
    if (folder.ends_with('/')) return std::string(folder) + std::string(relative);
    return std::string(folder) + "/" + std::string(relative);
}

std::string PlacePathMapper::standardized(std::string_view path) {
    if (path.empty()) return {};
    if (isStandard(path)) return std::string(path);
    std::string expanded = PathText::expandingTilde(path);
    std::string normal = std::filesystem::path(expanded).lexically_normal().string();
    return PathText::trimmingTrailingSlashes(normal);
}

}  // namespace morrowlake

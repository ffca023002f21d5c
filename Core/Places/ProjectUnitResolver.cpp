#include "Core/Places/ProjectUnitResolver.hpp"

#include <algorithm>
#include <cctype>
#include <functional>

#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/Foundation/HashCombine.hpp"

namespace morrowlake {

namespace {

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return result;
}

struct Address {
    std::string host;
    std::vector<std::string> parts;
};

// scheme "://" [user@] host [":" port] path: enough of an address to find a host and the
// path's components. Spaces and control characters make it no address.
std::optional<Address> parseAddress(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) return std::nullopt;
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
    size_t colon = 0;
    while (colon < text.size() && text[colon] != ':') {
        unsigned char c = static_cast<unsigned char>(text[colon]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        ++colon;
    }
    if (colon == text.size() || text.substr(colon, 3) != "://") return std::nullopt;
    std::string_view rest = text.substr(colon + 3);
    rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    size_t slash = std::min(rest.find('/'), rest.size());
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = rest.substr(slash);
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view port = host.substr(close + 1);
        if (!port.empty() && port.front() != ':') return std::nullopt;
        host = host.substr(0, close + 1);
        if (!port.empty()) authority = port.substr(1);
        else authority = {};
    } else if (size_t portColon = host.find(':'); portColon != std::string_view::npos) {
        authority = host.substr(portColon + 1);
        host = host.substr(0, portColon);
    } else {
        authority = {};
    }
    if (!std::all_of(authority.begin(), authority.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
    if (host.empty()) return std::nullopt;

    Address address;
    address.host = lowered(host);
    size_t start = 0;
    while (start < path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            std::optional<std::string> part = percentDecoded(path.substr(start, end - start));
            if (!part) return std::nullopt;
            address.parts.push_back(std::move(*part));
        }
        start = end + 1;
    }
    return address;
}

bool isCodeHost(std::string_view host) { return host == "github.com" || host == "gitlab.com" || host == "bitbucket.org"; }

}  // namespace

std::size_t ProjectUnitResolver::KeyHash::operator()(const Key& key) const noexcept {
    std::size_t root = key.root ? std::hash<std::string>{}(*key.root) : 0x51ed27;
    return hashCombine(std::hash<std::string>{}(key.path), root);
}

std::size_t ProjectUnitResolver::AncestorKeyHash::operator()(const AncestorKey& key) const noexcept {
    return hashCombine(std::hash<std::string>{}(key.folder), (std::size_t{key.top} << 1) | (key.rooted ? 1 : 0));
}

ProjectUnitResolver::ProjectUnitResolver(ProjectBoundaries boundaries, std::shared_ptr<const MountTable> mounts)
    : boundaries_(std::move(boundaries)), mounts_(std::move(mounts)), worktrees_(true, false) {}

const MountTable& ProjectUnitResolver::mounts() {
    if (!mounts_) mounts_ = MountTable::current();
    return *mounts_;
}

bool ProjectUnitResolver::isBoundary(const std::string& folder, const std::optional<std::string>& root,
                                     bool isFolder) {
    // Folders the walk may not list still count by their name.
    if (!mounts().mayProbe(folder, root)) return isFolder && ProjectBoundaries::isDocumentPackage(folder);
    return boundaries_.isBoundary(folder, isFolder);
}

std::string ProjectUnitResolver::unit(std::string_view path, const std::optional<std::string>& root, bool isFolder) {
    // A file's answer is not kept: its folder's chain is, and callers keep theirs per file.
    std::optional<Key> asked;
    if (isFolder) {
        asked = Key{root, std::string(path)};
        if (auto it = cache_.find(*asked); it != cache_.end()) return it->second;
    }

    const std::string d = PlacePathMapper::standardized(IgnoreRules::documentPath(path));
    // Rows come in runs of one root: its standard form and its place among the tops are
    // worked out once per run.
    if (root && (!lastRoot_ || *lastRoot_ != *root)) {
        lastRoot_ = *root;
        lastWalkRoot_ = PlacePathMapper::standardized(*root);
        lastRootTop_ = tops_.try_emplace(*lastWalkRoot_, static_cast<uint32_t>(tops_.size())).first->second;
    }
    static const std::optional<std::string> noRoot;
    const std::optional<std::string>& walkRoot = root ? lastWalkRoot_ : noRoot;
    uint32_t topID = 0;
    std::string rootlessTop;
    if (root) {
        topID = lastRootTop_;
    } else {
        rootlessTop = mounts().rootlessTop(d);
        topID = tops_.try_emplace(rootlessTop, static_cast<uint32_t>(tops_.size())).first->second;
    }
    const std::string& top = root ? *walkRoot : rootlessTop;

    // The folders from the start up, gathered before any is listed: the unit is the
    // outermost boundary, so they are tested from the top down and none below the first
    // boundary needs a listing. Every one is a leading part of `d`, kept by its length.
    std::vector<size_t>& trail = trail_;
    trail.clear();
    std::optional<Boundary> remembered;
    bool complete = false;
    size_t current = d.size();
    int parents = 0;
    // The folder above the first `length` bytes of `d`: "/a" gives "/", "a" gives none.
    auto parentLength = [&d](size_t length) -> std::optional<size_t> {
        const size_t slash = std::string_view(d).substr(0, length).rfind('/');
        if (slash == std::string_view::npos) return std::nullopt;
        return slash == 0 ? 1 : slash;
    };
    auto isAt = [&d](size_t length, std::string_view text) { return length == text.size() && d.compare(0, length, text) == 0; };
    // A file is no boundary of its own (listing it fails, and its name never makes it a
    // package): the walk starts at its folder, the file taking the first of the steps.
    int skipped = 0;
    if (!isFolder && d != top && d != "/") {
        const std::optional<size_t> parent = parentLength(d.size());
        if (!parent || *parent == 0 || *parent == d.size()) return d;
        current = *parent;
        skipped = 1;
        parents = 1;
    }
    const bool rooted = root.has_value();
    lastWalkTop_ = topID;
    lastWalkRooted_ = rooted;
    lookup_.top = topID;
    lookup_.rooted = rooted;
    for (;;) {
        lookup_.folder.assign(d, 0, current);
        if (auto it = ancestors_.find(lookup_);
            it != ancestors_.end() && it->second.depth <= maximumWalk - static_cast<int>(trail.size()) - skipped) {
            remembered = it->second;
            complete = true;
            break;
        }
        trail.push_back(current);
        if (isAt(current, top) || isAt(current, "/")) {
            complete = true;
            break;
        }
        const std::optional<size_t> parent = parentLength(current);
        if (!parent || *parent == 0 || *parent == current) {
            complete = true;
            break;
        }
        // The start folder and at most 63 of its ancestors.
        if (parents == maximumWalk - 1) break;
        ++parents;
        current = *parent;
    }

    // A boundary above the trail is outermost; else the first one from the top, counted
    // from the top of the trail (its size for none).
    std::optional<std::string> unit = remembered ? remembered->path : std::nullopt;
    size_t outermostAt = trail.size();
    if (!unit) {
        for (size_t fromTop = 0; fromTop < trail.size(); ++fromTop) {
            lookup_.folder.assign(d, 0, trail[trail.size() - 1 - fromTop]);
            if (isBoundary(lookup_.folder, walkRoot)) {
                unit = lookup_.folder;
                outermostAt = fromTop;
                break;
            }
        }
    }

    if (complete) {
        const int base = remembered ? remembered->depth : 0;
        for (size_t fromTop = 0; fromTop < trail.size(); ++fromTop) {
            const bool below = (remembered && remembered->path) || fromTop >= outermostAt;
            std::optional<std::string> outermost = below ? unit : std::nullopt;
            ancestors_[AncestorKey{topID, d.substr(0, trail[trail.size() - 1 - fromTop]), rooted}] =
                Boundary{std::move(outermost), base + static_cast<int>(fromTop) + 1};
        }
    }

    std::string answer = unit.value_or(d);
    if (asked) cache_.emplace(std::move(*asked), answer);
    return answer;
}

std::string ProjectUnitResolver::repositoryPath(std::string_view path, bool isFolder) {
    if (path.starts_with('/') || path.starts_with('~'))
        return foldingAfterListings([&] { return worktrees_.workdir(path, isFolder); });
    return std::string(path);
}

bool ProjectUnitResolver::knownWithoutGit(const std::string& folder, bool start) {
    if (boundaries_.listedWithoutGit(folder)) return true;
    // Only a start folder is listed first: a folder further up may be a worktree the folding
    // moves the path out of, which the unit walk would then never list. (A start folder that
    // is a worktree's own is listed once so.)
    if (!start || !lastWalkTop_) return false;
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == folder.size()) return false;
    lookup_.top = *lastWalkTop_;
    lookup_.rooted = lastWalkRooted_;
    lookup_.folder.assign(folder, 0, slash);
    auto it = ancestors_.find(lookup_);
    if (it == ancestors_.end() || it->second.path || it->second.depth >= maximumWalk) return false;
    static const std::optional<std::string> noRoot;
    const std::optional<std::string>& root = lastWalkRooted_ ? lastWalkRoot_ : noRoot;
    if (!mounts().mayProbe(folder, root)) return false;
    isBoundary(folder, root);
    return boundaries_.listedWithoutGit(folder);
}

std::optional<std::vector<std::string>> ProjectUnitResolver::website(std::string_view text) {
    std::optional<Address> address = parseAddress(text);
    if (!address) return std::nullopt;
    std::string host = address->host;
    if (host.starts_with("www.")) host.erase(0, 4);
    const std::vector<std::string>& p = address->parts;
    static const std::vector<std::string> codeNonRepositories{"settings", "search", "explore", "orgs", "users", "dashboard"};
    static const std::vector<std::string> designKinds{"file", "design", "board", "slides"};
    auto contains = [](const std::vector<std::string>& list, const std::string& value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    if (isCodeHost(host) && p.size() >= 2 && !contains(codeNonRepositories, p[0])) return std::vector{host, p[0] + "/" + p[1]};
    if (host == "linear.app" && p.size() >= 3 && p[1] == "project") return std::vector{host, p[0] + "/" + p[2]};
    if (host == "figma.com" && p.size() >= 2 && contains(designKinds, p[0])) return std::vector{host, p[1]};
    if (host == "docs.google.com" && p.size() >= 3 && p[1] == "d") return std::vector{host, p[0] + "/" + p[2]};
    return std::vector{host};
}

}  // namespace morrowlake

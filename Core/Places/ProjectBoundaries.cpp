#include "Core/Places/ProjectBoundaries.hpp"

#include <algorithm>
#include <cctype>

#include "Core/CaptureRules/DirectoryLabel.hpp"
#include "Core/Settings/Defaults.hpp"
#include "Platform/Linux/Files/DirectoryScan.hpp"

namespace morrowlake {

BoundaryMemo::BoundaryMemo(Now now) : now_(std::move(now)) {}

const std::shared_ptr<BoundaryMemo>& BoundaryMemo::process() {
    static const std::shared_ptr<BoundaryMemo> memo = std::make_shared<BoundaryMemo>();
    return memo;
}

std::optional<bool> BoundaryMemo::answer(const std::string& path) const {
    const BootClock::time_point now = now_();
    std::lock_guard lock(mutex_);
    auto it = answers_.find(path);
    if (it == answers_.end() || now - it->second.at >= lifetime) return std::nullopt;
    return it->second.answer;
}

void BoundaryMemo::store(bool answer, const std::string& path) {
    const BootClock::time_point now = now_();
    std::lock_guard lock(mutex_);
    if (answers_.size() >= capacity) answers_.clear();
    answers_[path] = {answer, now};
}

std::size_t BoundaryMemo::size() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

ProjectBoundaries::ProjectBoundaries(Probe probe) : probe_(std::move(probe)) {}

ProjectBoundaries::ProjectBoundaries(Probe probe, std::shared_ptr<BoundaryMemo> shared)
    : probe_(std::move(probe)), shared_(std::move(shared)) {}

ProjectBoundaries::ProjectBoundaries(Lister lister, std::shared_ptr<BoundaryMemo> shared)
    : lister_(std::move(lister)), shared_(std::move(shared)) {}

ProjectBoundaries ProjectBoundaries::live() { return ProjectBoundaries(Lister(&listMarkers), BoundaryMemo::process()); }

ProjectBoundaries ProjectBoundaries::none() {
    return ProjectBoundaries([](const std::string&) { return false; });
}

ProjectBoundaries ProjectBoundaries::fixed(std::set<std::string> paths) {
    return ProjectBoundaries([paths = std::move(paths)](const std::string& folder) {
        return paths.contains(DirectoryLabel::normalize(folder));
    });
}

bool ProjectBoundaries::isBoundary(std::string_view path, bool isFolder) {
    std::string n = DirectoryLabel::normalize(path);
    if (n.empty()) return false;
    // By name, so never remembered: a file of the same name must not take the answer over.
    if (isFolder && isDocumentPackage(n)) return true;
    if (auto it = answers_.find(n); it != answers_.end()) return it->second;
    if (shared_) {
        if (std::optional<bool> remembered = shared_->answer(n)) {
            answers_.emplace(n, *remembered);
            return *remembered;
        }
    }
    bool answer = false;
    if (lister_) {
        const Listing listing = lister_(n);
        answer = listing.marker;
        if (listing.wholeWithoutGit) withoutGit_.insert(n);
    } else {
        answer = probe_(n);
    }
    answers_.emplace(n, answer);
    if (shared_) shared_->store(answer, n);
    return answer;
}

bool ProjectBoundaries::isDocumentPackage(std::string_view path) {
    while (path.ends_with('/')) path.remove_suffix(1);
    std::string last(path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
    if (last.empty()) return false;
    std::transform(last.begin(), last.end(), last.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::set<std::string>& suffixes = Defaults::documentPackageSuffixes();
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& suffix) { return last.ends_with(suffix); });
}

bool ProjectBoundaries::readMarkers(const std::string& folder) {
    return platform::files::scanDirectory(folder, maximumEntriesScanned, [](std::string_view name) {
               return !name.empty() && name != "." && name != ".." && isMarker(name);
           }) == platform::files::DirectoryScan::stopped;
}

ProjectBoundaries::Listing ProjectBoundaries::listMarkers(const std::string& folder) {
    std::size_t seen = 0;
    bool git = false;
    const platform::files::DirectoryScan scan =
        platform::files::scanDirectory(folder, maximumEntriesScanned, [&](std::string_view name) {
            ++seen;
            if (name == ".git") git = true;
            return !name.empty() && name != "." && name != ".." && isMarker(name);
        });
    Listing listing;
    listing.marker = scan == platform::files::DirectoryScan::stopped;
    // Fewer entries than the limit: the listing reached the folder's end.
    listing.wholeWithoutGit = scan == platform::files::DirectoryScan::finished && seen < maximumEntriesScanned && !git;
    return listing;
}

bool ProjectBoundaries::isMarker(std::string_view name) {
    if (markerNames().contains(name)) return true;
    for (std::string_view prefix : markerPrefixes)
        if (name.starts_with(prefix)) return true;
    for (std::string_view suffix : markerSuffixes)
        if (name.ends_with(suffix)) return true;
    return false;
}

const std::set<std::string, std::less<>>& ProjectBoundaries::markerNames() {
    static const std::set<std::string, std::less<>> names{".git",   "Package.swift", "package.json",
                                                          "pyproject.toml", "Cargo.toml", "go.mod",
                                                          "Gemfile", "pom.xml",       ".obsidian"};
    return names;
}

}  // namespace morrowlake

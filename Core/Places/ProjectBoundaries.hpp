#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Core/Concurrency/BootClock.hpp"

namespace morrowlake {

// Boundary answers shared by every build of the process. Ages count on the boot clock so
// that time asleep counts too.
class BoundaryMemo {
public:
    using Now = std::function<BootClock::time_point()>;

    static constexpr std::chrono::seconds lifetime{300};
    static constexpr std::size_t capacity = 50000;

    explicit BoundaryMemo(Now now = &BootClock::now);

    // The one memo of the process, made on first use.
    static const std::shared_ptr<BoundaryMemo>& process();

    // The answer stored less than `lifetime` ago; old entries stay until replaced.
    std::optional<bool> answer(const std::string& path) const;
    // At `capacity` entries the memo is emptied first.
    void store(bool answer, const std::string& path);

    std::size_t size() const;

private:
    struct Entry {
        bool answer = false;
        BootClock::time_point at;
    };

    Now now_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> answers_;
};

// Whether a folder is a project of its own: a document package by name, else what the
// probe says (for `live`, a marker among its entries). Probe answers are remembered for the
// life of the value and, with a shared memo, for `BoundaryMemo::lifetime` across builds.
class ProjectBoundaries {
public:
    using Probe = std::function<bool(const std::string& folder)>;
    // What one listing of a folder told: a marker among its entries, and whether every entry
    // was seen with no `.git` among them.
    struct Listing {
        bool marker = false;
        bool wholeWithoutGit = false;
    };
    using Lister = std::function<Listing(const std::string& folder)>;

    static constexpr std::size_t maximumEntriesScanned = 4096;

    // The given probe and no shared memo.
    explicit ProjectBoundaries(Probe probe);
    ProjectBoundaries(Probe probe, std::shared_ptr<BoundaryMemo> shared);
    // A probe that tells what else its listing saw (see `listedWithoutGit`).
    ProjectBoundaries(Lister lister, std::shared_ptr<BoundaryMemo> shared);

    // readMarkers with the process memo.
    static ProjectBoundaries live();
    // Only document packages.
    static ProjectBoundaries none();
    // Document packages and the folders whose normalised path is in the set.
    static ProjectBoundaries fixed(std::set<std::string> paths);

    // The empty path is never a boundary and is not remembered. A regular file is never a
    // document package, whatever its name: with `isFolder` false only the probe answers.
    bool isBoundary(std::string_view path, bool isFolder = true);

    // A folder whose last component ends with a document-package suffix (any case).
    static bool isDocumentPackage(std::string_view normalizedPath);
    // Lists at most maximumEntriesScanned entries; true at the first marker. Unreadable: false.
    static bool readMarkers(const std::string& folder);
    // readMarkers, telling too whether the listing saw every entry and no `.git`.
    static Listing listMarkers(const std::string& folder);
    // Whether a listing this value made (never an answer of the shared memo) saw the whole
    // normalised folder and no `.git` in it: no `.git` file needs opening there.
    bool listedWithoutGit(const std::string& normalizedPath) const { return withoutGit_.contains(normalizedPath); }
    // Case-sensitive: an exact marker name, "build.gradle…", "….xcodeproj" or "….xcworkspace".
    static bool isMarker(std::string_view name);

    static const std::set<std::string, std::less<>>& markerNames();
    static constexpr std::string_view markerPrefixes[] = {"build.gradle"};
    static constexpr std::string_view markerSuffixes[] = {".xcodeproj", ".xcworkspace"};

    const std::unordered_map<std::string, bool>& answers() const { return answers_; }
    const std::shared_ptr<BoundaryMemo>& shared() const { return shared_; }

private:
    Probe probe_;
    Lister lister_;
    std::unordered_map<std::string, bool> answers_;
    std::unordered_set<std::string> withoutGit_;
    std::shared_ptr<BoundaryMemo> shared_;
};

}  // namespace morrowlake

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Foundation/AppPaths.hpp"
#include "Core/CaptureRules/IgnoreClasses.hpp"
#include "Core/CaptureRules/ThrowawayDirectories.hpp"

namespace morrowlake {

// Decides for each changed path whether the file collector records it, and under which path.
class PathFilter {
public:
    struct Decision {
        enum class Kind { ignore, count };
        Kind kind = Kind::ignore;
        std::string path;    // count: the path the change counts under
        bool named = false;  // count: false when counted under its parent without its own name

        static Decision ignored() { return {}; }
        static Decision counted(std::string path, bool named) { return {Kind::count, std::move(path), named}; }
        bool isIgnored() const { return kind == Kind::ignore; }

        bool operator==(const Decision&) const = default;
    };

    // `roots` are the watched roots as they will be matched (already resolved). No
    // `temporaryLocations` means the built-in ones of `homeDirectory` and the process
    // environment; an empty list means none. `throwaway` may be null (no probe).
    PathFilter(IgnoreClasses classes, std::vector<std::string> roots, std::string homeDirectory,
               std::optional<std::vector<std::string>> temporaryLocations,
               std::shared_ptr<ThrowawayDirectories> throwaway);

    // Ignored: a path equal to or below a class path; a folder below the watched root named
    // as one of the directory names (the last component counts only for a directory); a
    // file whose name is one of the file names or matches one as a pattern; a path inside a
    // temporary location; a path
    // inside a throwaway folder below its root. Anything else counts under its own name.
    Decision decision(std::string_view path, bool isDirectory) const;

    // Whether every change at or below the folder is ignored by the fixed rules alone (class
    // paths, folder names below its root, temporary locations), so it needs no watch. The
    // throwaway probe is left out: a marker can be removed again.
    bool ignoresEverythingIn(std::string_view directory) const;

    // Whether a path lies in one of the built-in temporary locations of that home folder
    // and environment (the path and its resolved form; false for a relative path).
    static bool isTemporaryLocation(std::string_view path, std::string_view home, const Environment& environment);

    const IgnoreClasses& classes() const { return classes_; }
    const std::vector<std::string>& roots() const { return roots_; }
    const std::string& homeDirectory() const { return homeDirectory_; }
    const std::optional<std::vector<std::string>>& temporaryLocations() const { return temporaryLocations_; }
    const std::shared_ptr<ThrowawayDirectories>& throwaway() const { return throwaway_; }

private:
    const std::string* rootOf(std::string_view path) const;
    // The fixed rules of `decision`: class paths, names below the root, temporary locations.
    bool ignoredByFixedRules(const std::string& path, bool isDirectory) const;

    IgnoreClasses classes_;
    std::vector<std::string> roots_;
    std::string homeDirectory_;
    std::optional<std::vector<std::string>> temporaryLocations_;
    std::shared_ptr<ThrowawayDirectories> throwaway_;

    std::vector<std::string> classPaths_;      // expanded, plus resolved forms
    std::vector<std::string> preparedTemporary_;
};

}  // namespace morrowlake

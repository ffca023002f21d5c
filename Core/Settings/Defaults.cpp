#include "Core/Settings/Defaults.hpp"

#include <algorithm>

namespace morrowlake {

double Defaults::ClosedRange::clamp(double value) const {
    return std::min(std::max(value, lowerBound), upperBound);
}

const std::vector<std::string>& Defaults::ignoredBundleIDs() {
    static const std::vector<std::string> list;
    return list;
}

const std::vector<std::string>& Defaults::ignoredDomains() {
    static const std::vector<std::string> list;
    return list;
}

const std::vector<std::string>& Defaults::ignoredTitleKeywords() {
    static const std::vector<std::string> list;
    return list;
}

const std::vector<std::string>& Defaults::ignoredPaths() {
    // Caches and the desktop trash: churn nobody works in.
    static const std::vector<std::string> list{"~/.cache", "~/.local/share/Trash"};
    return list;
}

const std::vector<std::string>& Defaults::ignoredDirectoryNames() {
    // Version-control internals, dependency trees, virtual environments and build output.
    static const std::vector<std::string> list{
        ".git",         "node_modules",  "__pycache__", ".venv", ".tox",  ".mypy_cache", ".pytest_cache",
        ".gradle",      ".hg",           ".svn",        "build", "dist",  "target",
    };
    return list;
}

const std::vector<std::string>& Defaults::ignoredFileNames() {
    // Folder metadata the desktops and file managers drop, then what editors leave beside a
    // file while saving it: vim's write probe, swap files and backups (emacs's too), emacs's
    // auto-save and lock files, GIO's replace-by-rename temporary (gedit and other GTK
    // programs) and the "name.tmp.<pid>.<n>" of atomic-save writers.
    static const std::vector<std::string> list{
        ".DS_Store", "Thumbs.db", "desktop.ini", ".directory",
        "4913",      ".*.sw[a-p]", "*~",         "#*#",        ".#*",
        ".goutputstream-??????",   "*.tmp.+([0-9]).+([0-9])",
    };
    return list;
}

const std::set<std::string>& Defaults::documentPackageSuffixes() {
    static const std::set<std::string> suffixes{
        ".pages",  ".numbers",  ".key",      ".sketch",   ".xcodeproj", ".xcworkspace", ".playground",
        ".rtfd",   ".graffle",  ".scriv",    ".band",     ".logicx",    ".ideas",       ".mindnode",
        ".affinity", ".curio",  ".textbundle", ".textpack", ".sparsebundle",
    };
    return suffixes;
}

}  // namespace morrowlake

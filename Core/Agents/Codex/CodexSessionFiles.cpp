#include "Core/Agents/Codex/CodexSessionFiles.hpp"

#include <algorithm>
#include <functional>
#include <system_error>

#include "Core/Events/CollectorStateKeys.hpp"
#include "Core/Foundation/ResolvedPath.hpp"
#include "Platform/Linux/Files/FileStatus.hpp"

namespace morrowlake {

namespace {

namespace fs = std::filesystem;
using platform::files::FileStatus;

bool startsWithFolder(std::string_view path, std::string_view folderPath) {
    return path.size() > folderPath.size() + 1 && path.substr(0, folderPath.size()) == folderPath &&
           path[folderPath.size()] == '/';
}

std::string resolvedFolder(const fs::path& folder) {
    std::string path = ResolvedPath::real(folder.string());
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Walks the tree in directory order, skipping hidden entries and not entering hidden folders;
// each "*.jsonl" entry (a link to a file included) is handed over.
void walk(const fs::path& folder, const std::function<void(const fs::path&)>& visit) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error) return;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) return;
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        if (!name.empty() && name.front() == '.') {
            if (it->is_directory(error) && !it->is_symlink(error)) it.disable_recursion_pending();
            continue;
        }
        if (path.extension() == ".jsonl" && CodexSessionFiles::isRegularFile(path)) visit(path);
    }
}

std::optional<Instant> modificationDate(const fs::path& file) {
    std::optional<FileStatus> status = FileStatus::read(file.string(), true);
    if (!status) return std::nullopt;
    return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::seconds(status->modification.seconds) +
                                                                 std::chrono::nanoseconds(status->modification.nanoseconds)));
}

}  // namespace

std::vector<CodexSessionFiles::Entry> CodexSessionFiles::sessionFiles(const fs::path& folder) {
    const std::string folderPath = resolvedFolder(folder);
    std::vector<Entry> entries;
    walk(folderPath, [&](const fs::path& file) {
        if (!isInside(file, folderPath)) return;
        entries.push_back(Entry{file, modificationDate(file)});
    });
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.file.native() < b.file.native(); });
    return entries;
}

std::vector<std::string> CodexSessionFiles::recentFiles(const fs::path& folder, int64_t modifiedAfter) {
    const std::string folderPath = resolvedFolder(folder);
    std::vector<std::string> paths;
    walk(folderPath, [&](const fs::path& file) {
        const std::optional<Instant> modified = modificationDate(file);
        if (!modified || unixSeconds(*modified) < modifiedAfter) return;
        if (!isInside(file, folderPath)) return;
        paths.push_back(relativePath(file, folderPath));
    });
    return paths;
}

std::string CodexSessionFiles::relativePath(const fs::path& file, std::string_view folderPath) {
    const std::string resolved = ResolvedPath::real(file.string());
    if (startsWithFolder(resolved, folderPath)) return resolved.substr(folderPath.size() + 1);
    return file.filename().string();
}

std::string CodexSessionFiles::stateKey(const fs::path& file, std::string_view folderPath) {
    return CollectorStateKeys::codexFile(relativePath(file, folderPath));
}

bool CodexSessionFiles::isInside(const fs::path& file, std::string_view folderPath) {
    return startsWithFolder(ResolvedPath::real(file.string()), folderPath);
}

int64_t CodexSessionFiles::fileSize(const fs::path& file) {
    std::optional<FileStatus> status = FileStatus::read(file.string(), true);
    return status ? static_cast<int64_t>(status->size) : 0;
}

bool CodexSessionFiles::isRegularFile(const fs::path& file) {
    std::optional<FileStatus> status = FileStatus::read(file.string(), true);
    return status && status->isRegularFile();
}

}  // namespace morrowlake

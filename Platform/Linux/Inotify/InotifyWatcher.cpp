#include "Platform/Linux/Inotify/InotifyWatcher.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morrowlake::platform::inotify {
namespace {

// The same mask on every watch: a folder that is both in a tree and the ancestor of another
// root shares one watch descriptor, and a second mask would replace the first.
constexpr uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_ATTRIB |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

int64_t bootNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool startsWithFolder(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool isAtOrBelow(const std::string& path, const std::string& folder) {
    return path == folder || startsWithFolder(path, folder);
}

std::string join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    if (slash == 0) return path.size() > 1 ? "/" : std::string();
    return path.substr(0, slash);
}

bool isDirectory(const std::string& path) {
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

uint32_t kindsOf(uint32_t mask) {
    uint32_t kinds = 0;
    if (mask & IN_CREATE) kinds |= InotifyChange::created;
    if (mask & (IN_DELETE | IN_DELETE_SELF)) kinds |= InotifyChange::removed;
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) kinds |= InotifyChange::renamed;
    if (mask & IN_MODIFY) kinds |= InotifyChange::modified;
    return kinds;  // IN_ATTRIB alone: a change with no kinds
}

constexpr uint32_t droppedKinds = InotifyChange::mustScanSubDirs | InotifyChange::kernelDropped;

}  // namespace

InotifyWatcher::InotifyWatcher(Options options, BatchHandler onBatch, LimitHandler onLimit)
    : options_(std::move(options)), onBatch_(std::move(onBatch)), onLimit_(std::move(onLimit)) {}

InotifyWatcher::~InotifyWatcher() { stop(); }

void InotifyWatcher::open() {
    std::lock_guard lock(lifecycle_);
    if (fd_ >= 0) return;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    roots_.clear();
    for (const std::string& root : options_.roots) roots_.push_back(Root{root});
    for (std::size_t index = 0; index < roots_.size(); ++index) armRoot(index, false);
}

void InotifyWatcher::run() {
    std::lock_guard lock(lifecycle_);
    if (fd_ < 0 || thread_.joinable()) return;
    thread_ = std::thread([this] { readLoop(); });
}

void InotifyWatcher::stop() {
    std::lock_guard lock(lifecycle_);
    if (thread_.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    fd_ = wakeFd_ = -1;
    watches_.clear();
    byPath_.clear();
    roots_.clear();
    batch_.take();
    batchDeadline_ = 0;
    watchCount_ = 0;
}

void InotifyWatcher::readLoop() {
    while (true) {
        int timeout = -1;
        if (batchDeadline_ != 0) {
            int64_t remaining = batchDeadline_ - bootNanoseconds();
            if (remaining <= 0) {
                deliver();
                continue;
            }
            timeout = static_cast<int>((remaining + 999'999) / 1'000'000);
        }
        pollfd descriptors[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int ready = ::poll(descriptors, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (descriptors[1].revents != 0) return;
        if (descriptors[0].revents & POLLIN) readAvailable();
    }
}

void InotifyWatcher::readAvailable() {
    alignas(inotify_event) char buffer[64 * 1024];
    while (true) {
        ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length <= 0) return;  // EAGAIN: drained
        for (char* at = buffer; at < buffer + length;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            std::string name = event->len > 0 ? std::string(event->name) : std::string();
            handle(event->wd, event->mask, name);
            at += sizeof(inotify_event) + event->len;
        }
    }
}

void InotifyWatcher::handle(int wd, uint32_t mask, const std::string& name) {
    if (mask & IN_Q_OVERFLOW) {
        overflowed();
        return;
    }
    auto found = watches_.find(wd);
    if (found == watches_.end()) return;  // a watch already removed
    if (mask & IN_IGNORED) {
        handleIgnored(wd);
        return;
    }
    const std::string base = found->second.path;
    const bool inTree = found->second.inTree;
    const std::vector<std::size_t> ancestorFor = found->second.ancestorFor;
    const std::string path = name.empty() ? base : join(base, name);
    const bool directory = name.empty() || (mask & IN_ISDIR) != 0;

    if (!ancestorFor.empty() && !name.empty() && directory && (mask & (IN_CREATE | IN_MOVED_TO))) {
        for (std::size_t index : ancestorFor)
            if (index < roots_.size() && !roots_[index].armed && isAtOrBelow(roots_[index].path, path))
                armRoot(index, true);
    }
    if (!inTree || isExcluded(path)) return;

    add(path, kindsOf(mask), directory);
    if (!name.empty() && directory) {
        if (mask & IN_CREATE) addTree(path, true);
        else if (mask & IN_MOVED_TO) addTree(path, false);
        else if (mask & IN_MOVED_FROM) removeTree(path);
    }
    if (name.empty() && (mask & IN_MOVE_SELF)) {
        // The watch follows the folder to where it went; a root has to be found again by path.
        for (std::size_t index = 0; index < roots_.size(); ++index) {
            if (!roots_[index].armed || roots_[index].path != base) continue;
            roots_[index].armed = false;
            removeTree(base);
            armRoot(index, true);
        }
    }
}

void InotifyWatcher::handleIgnored(int wd) {
    Watch watch = std::move(watches_[wd]);
    forget(wd);
    for (std::size_t index = 0; index < roots_.size(); ++index) {
        Root& root = roots_[index];
        bool lostAncestor = root.ancestorWd == wd;
        if (lostAncestor) root.ancestorWd = -1;
        bool lostTree = root.armed && root.path == watch.path;
        if (lostTree) {
            root.armed = false;
            removeTree(watch.path);
        }
        if (lostTree || lostAncestor) armRoot(index, true);
    }
}

void InotifyWatcher::overflowed() {
    for (const Root& root : roots_) add(root.path, droppedKinds, true);
    // Folders made while events were lost have no watch yet.
    for (std::size_t index = 0; index < roots_.size(); ++index) {
        if (roots_[index].armed) addTree(roots_[index].path, false);
        else armRoot(index, true);
    }
}

void InotifyWatcher::deliver() {
    std::vector<InotifyChange> changes = batch_.take();
    batchDeadline_ = 0;
    if (!changes.empty() && onBatch_) onBatch_(std::move(changes));
}

void InotifyWatcher::armRoot(std::size_t index, bool report) {
    // Each pass goes one level deeper at most; the path's depth bounds the loop.
    for (std::size_t guard = 0; guard <= roots_[index].path.size(); ++guard) {
        Root& root = roots_[index];
        if (isDirectory(root.path)) {
            if (!root.armed) {
                root.armed = true;
                if (report) add(root.path, InotifyChange::created | InotifyChange::mustScanSubDirs, true);
                addTree(root.path, report);
            }
            std::string parent = parentOf(root.path);
            if (!parent.empty()) watchAncestor(index, parent);
            return;
        }
        root.armed = false;
        std::string ancestor = parentOf(root.path);
        while (!ancestor.empty() && !isDirectory(ancestor)) ancestor = parentOf(ancestor);
        if (ancestor.empty()) return;
        watchAncestor(index, ancestor);
        // The next folder on the way down may have appeared before the watch was in place.
        std::string next = root.path;
        while (parentOf(next) != ancestor && !parentOf(next).empty()) next = parentOf(next);
        if (!isDirectory(next)) return;
    }
}

void InotifyWatcher::watchAncestor(std::size_t index, const std::string& directory) {
    Root& root = roots_[index];
    int wd = addWatch(directory);
    if (wd < 0) {
        releaseAncestor(index);
        if (-wd == ENOSPC || -wd == ENOMEM) limitReached(index);
        return;
    }
    if (wd == root.ancestorWd) return;
    releaseAncestor(index);
    watches_[wd].ancestorFor.push_back(index);
    roots_[index].ancestorWd = wd;
}

void InotifyWatcher::releaseAncestor(std::size_t index) {
    Root& root = roots_[index];
    int wd = root.ancestorWd;
    root.ancestorWd = -1;
    auto found = watches_.find(wd);
    if (found == watches_.end()) return;
    auto& owners = found->second.ancestorFor;
    std::erase(owners, index);
    if (owners.empty() && !found->second.inTree) {
        inotify_rm_watch(fd_, wd);
        forget(wd);
    }
}

void InotifyWatcher::addTree(const std::string& directory, bool report) {
    std::vector<std::string> pending{directory};
    while (!pending.empty()) {
        std::string folder = std::move(pending.back());
        pending.pop_back();
        if (isExcluded(folder) || needsNoWatch(folder)) continue;
        int wd = addWatch(folder);
        if (wd < 0) {
            if (-wd == ENOSPC || -wd == ENOMEM) {
                limitReached(folder);
                return;
            }
            continue;  // gone again, not a folder, or not readable
        }
        watches_[wd].inTree = true;
        DIR* listing = ::opendir(folder.c_str());
        if (listing == nullptr) continue;
        while (dirent* entry = ::readdir(listing)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            std::string path = join(folder, entry->d_name);
            bool isFolder = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat info{};
                isFolder = ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            if (isExcluded(path)) continue;
            if (report) add(path, InotifyChange::created, isFolder);
            if (isFolder) pending.push_back(std::move(path));
        }
        ::closedir(listing);
    }
}

void InotifyWatcher::removeTree(const std::string& directory) {
    std::vector<int> removed;
    for (const auto& [path, wd] : byPath_)
        if (isAtOrBelow(path, directory)) removed.push_back(wd);
    std::vector<std::size_t> orphaned;
    for (int wd : removed) {
        auto found = watches_.find(wd);
        if (found == watches_.end()) continue;
        for (std::size_t index : found->second.ancestorFor) {
            roots_[index].ancestorWd = -1;
            orphaned.push_back(index);
        }
        inotify_rm_watch(fd_, wd);
        forget(wd);
    }
    // Roots that leaned on a folder that moved away look for their ancestor again.
    for (std::size_t index : orphaned) armRoot(index, true);
}

int InotifyWatcher::addWatch(const std::string& directory) {
    if (options_.maxWatches != 0 && watchCount_ >= options_.maxWatches && !byPath_.contains(directory))
        return -ENOSPC;
    int wd = inotify_add_watch(fd_, directory.c_str(), watchMask);
    if (wd < 0) return -errno;
    auto [entry, inserted] = watches_.try_emplace(wd);
    Watch& watch = entry->second;
    if (inserted) {
        watch.path = directory;
        byPath_[directory] = wd;
        ++watchCount_;
    } else if (watch.path != directory) {
        // The same folder reached under a new path (it moved without our noticing).
        auto old = byPath_.find(watch.path);
        if (old != byPath_.end() && old->second == wd) byPath_.erase(old);
        watch.path = directory;
        byPath_[directory] = wd;
    }
    return wd;
}

void InotifyWatcher::forget(int wd) {
    auto found = watches_.find(wd);
    if (found == watches_.end()) return;
    auto byPath = byPath_.find(found->second.path);
    if (byPath != byPath_.end() && byPath->second == wd) byPath_.erase(byPath);
    watches_.erase(found);
    --watchCount_;
}

void InotifyWatcher::limitReached(std::size_t index) {
    Root& root = roots_[index];
    if (root.limitReported) return;
    root.limitReported = true;
    add(root.path, droppedKinds, true);
    if (onLimit_) onLimit_(root.path);
}

void InotifyWatcher::limitReached(const std::string& directory) {
    for (std::size_t index : rootsOwning(directory)) limitReached(index);
}

bool InotifyWatcher::isExcluded(const std::string& path) const {
    for (const std::string& excluded : options_.excluded)
        if (!excluded.empty() && isAtOrBelow(path, excluded)) return true;
    return false;
}

bool InotifyWatcher::needsNoWatch(const std::string& directory) const {
    if (!options_.unwatched) return false;
    for (const Root& root : roots_)
        if (root.path == directory) return false;  // a root is always watched
    return options_.unwatched(directory);
}

std::vector<std::size_t> InotifyWatcher::rootsOwning(const std::string& path) const {
    std::vector<std::size_t> owners;
    for (std::size_t index = 0; index < roots_.size(); ++index)
        if (isAtOrBelow(path, roots_[index].path)) owners.push_back(index);
    return owners;
}

void InotifyWatcher::add(const std::string& path, uint32_t kinds, bool isDirectory) {
    batch_.add(path, kinds, isDirectory);
    if (batchDeadline_ == 0) {
        double latency = options_.latency > 0 ? options_.latency : 0;
        batchDeadline_ = bootNanoseconds() + static_cast<int64_t>(std::llround(latency * 1e9));
        if (batchDeadline_ == 0) batchDeadline_ = 1;
    }
}

}  // namespace morrowlake::platform::inotify

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace morrowlake::platform::inotify {

// One inotify watch on one path (a file or a folder), read on a thread of its own. Like a
// watch on an open descriptor it follows the inode: a file moved away is still the one watched.
class InotifyFileWatch {
public:
    // A file written, extended, renamed or deleted.
    static const uint32_t fileEvents;
    // A folder whose entries changed (created, deleted, moved in or out).
    static const uint32_t folderEvents;

    // Runs on the watch's thread once per batch of events read together.
    using Handler = std::function<void()>;

    // None when the path cannot be watched (typically: it does not exist); the error number
    // in `error` when given.
    static std::unique_ptr<InotifyFileWatch> open(const std::string& path, uint32_t events, Handler handler,
                                                  int* error = nullptr);
    ~InotifyFileWatch();
    InotifyFileWatch(const InotifyFileWatch&) = delete;
    InotifyFileWatch& operator=(const InotifyFileWatch&) = delete;

    // Ends the thread and closes the descriptors; no handler runs after it returns. Never call
    // it (or destroy the watch) from the handler. Idempotent.
    void cancel();

private:
    InotifyFileWatch(int fd, int wakeFd, Handler handler);
    void readLoop();

    int fd_;
    int wakeFd_;
    Handler handler_;
    std::mutex lifecycle_;
    std::thread thread_;
};

}  // namespace morrowlake::platform::inotify

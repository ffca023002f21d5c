#include "Platform/Linux/Inotify/InotifyFileWatch.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace morrowlake::platform::inotify {

const uint32_t InotifyFileWatch::fileEvents = IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF;
const uint32_t InotifyFileWatch::folderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

std::unique_ptr<InotifyFileWatch> InotifyFileWatch::open(const std::string& path, uint32_t events, Handler handler,
                                                         int* error) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return nullptr;
    }
    if (::inotify_add_watch(fd, path.c_str(), events) < 0) {
        if (error) *error = errno;
        ::close(fd);
        return nullptr;
    }
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        if (error) *error = errno;
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<InotifyFileWatch> watch(new InotifyFileWatch(fd, wakeFd, std::move(handler)));
    try {
        watch->thread_ = std::thread([raw = watch.get()] { raw->readLoop(); });
    } catch (...) {
        if (error) *error = EAGAIN;
        return nullptr;  // the destructor closes both descriptors
    }
    return watch;
}

InotifyFileWatch::InotifyFileWatch(int fd, int wakeFd, Handler handler)
    : fd_(fd), wakeFd_(wakeFd), handler_(std::move(handler)) {}

InotifyFileWatch::~InotifyFileWatch() { cancel(); }

void InotifyFileWatch::cancel() {
    std::lock_guard lock(lifecycle_);
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    if (fd_ >= 0) ::close(fd_);
    if (wakeFd_ >= 0) ::close(wakeFd_);
    fd_ = wakeFd_ = -1;
}

void InotifyFileWatch::readLoop() {
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        bool any = false;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            any = true;
        }
        if (any && handler_) handler_();
    }
}

}  // namespace morrowlake::platform::inotify

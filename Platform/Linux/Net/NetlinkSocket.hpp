#pragma once

namespace morrowlake::platform::net {

// A netlink socket of one protocol whose sends and receives give up after a time-out,
// closed with the object. `fd()` is negative when the socket could not be made.
class NetlinkSocket {
public:
    NetlinkSocket(int protocol, int timeoutMilliseconds);
    ~NetlinkSocket();
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace morrowlake::platform::net

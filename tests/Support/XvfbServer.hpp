#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace morrowlake::testing {

// A private virtual X server for one test: started on a display number it finds free, ready to
// accept connections when the constructor returns, killed when the object goes.
//
// The display number stays reserved for the object's whole life, after `stop` too: the object
// holds the display's abstract socket name itself and the server listens on the socket file
// only (clients fall back to it). No other X server that checks for the abstract name (every
// Xvfb or Xorg picking a free number) can take the number, so a client that reconnects after
// `stop` finds no display rather than another test's server. The server never resets when its
// last client leaves, which would drop a client connecting at that moment.
class XvfbServer {
public:
    // The Xvfb program on PATH; none when it is not installed.
    static std::optional<std::string> program();

    // Throws std::runtime_error when the server cannot be started. `screen`: "WxHxD".
    explicit XvfbServer(std::string screen = "320x240x24");
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N".
    const std::string& display() const { return display_; }
    // Ends the server now; later connections fail.
    void stop();

private:
    // Starts Xvfb on the reserved number; false when it ended without reporting readiness.
    bool launch(const std::string& binary, int number);

    std::string screen_;
    pid_t pid_ = -1;
    int reservation_ = -1;
    std::string display_;
};

}  // namespace morrowlake::testing

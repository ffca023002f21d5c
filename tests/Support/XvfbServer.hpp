#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace morrowlake::testing {

// A private virtual X server for one test: started on a display number it finds free, ready to
// accept connections when the constructor returns, killed when the object goes.
class XvfbServer {
public:
    // The Xvfb program on PATH; none when it is not installed.
    static std::optional<std::string> program();

    // Throws std::runtime_error when the server cannot be started.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N".
    const std::string& display() const { return display_; }
    // Ends the server now; later connections fail.
    void stop();

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace morrowlake::testing

#pragma once

#include <memory>
#include <mutex>
#include <optional>

struct xcb_connection_t;

// Seconds since the last keyboard or pointer input, from the X11 screensaver extension
// (`ms_since_user_input`). Plain Linux, nothing of ours.
namespace morrowlake::platform::x11 {

class ScreenSaverIdle {
public:
    ScreenSaverIdle();
    ~ScreenSaverIdle();
    ScreenSaverIdle(const ScreenSaverIdle&) = delete;
    ScreenSaverIdle& operator=(const ScreenSaverIdle&) = delete;

    // None without a display ($DISPLAY unset or unreachable) or without the extension; a lost
    // connection is opened again on the next call. Blocking; safe from any thread.
    std::optional<double> idleSeconds();

private:
    bool connect();
    void disconnect();

    std::mutex mutex_;
    xcb_connection_t* connection_ = nullptr;
    unsigned int root_ = 0;
    bool hasExtension_ = false;
};

}  // namespace morrowlake::platform::x11

#include "Platform/Linux/X11/ScreenSaverIdle.hpp"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace morrowlake::platform::x11 {

ScreenSaverIdle::ScreenSaverIdle() = default;

ScreenSaverIdle::~ScreenSaverIdle() { disconnect(); }

void ScreenSaverIdle::disconnect() {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
    hasExtension_ = false;
}

bool ScreenSaverIdle::connect() {
    if (connection_ && !xcb_connection_has_error(connection_)) return hasExtension_;
    disconnect();
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    if (connection == nullptr || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        return false;
    }
    connection_ = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return false;
    root_ = screens.data->root;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_screensaver_id);
    hasExtension_ = extension != nullptr && extension->present;
    return hasExtension_;
}

std::optional<double> ScreenSaverIdle::idleSeconds() {
    std::lock_guard lock(mutex_);
    if (!connect()) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    xcb_screensaver_query_info_reply_t* reply =
        xcb_screensaver_query_info_reply(connection_, xcb_screensaver_query_info(connection_, root_), &error);
    std::free(error);
    if (reply == nullptr) return std::nullopt;
    double seconds = reply->ms_since_user_input / 1000.0;
    std::free(reply);
    return seconds;
}

}  // namespace morrowlake::platform::x11

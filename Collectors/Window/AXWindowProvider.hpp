#pragma once

#include "Collectors/Framework/WindowProvider.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/strand.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// The system window provider: the EWMH active window of the X11 display, its client's
// application (see AppIdentity) and its title. Every X request runs on one serial executor of the
// blocking pool and each reply is awaited for at most `messagingTimeout`. X11 exposes no
// document, page address or private-window badge, so those stay absent; private windows are
// still recognised from their titles by the ignore rules. Never writes, never prompts.
class AXWindowProvider final : public WindowProvider {
public:
    struct Options {
        std::string display;  // empty: $DISPLAY
        std::chrono::milliseconds replyTimeout{50};
        std::filesystem::path procRoot = "/proc";
        std::optional<std::vector<std::filesystem::path>> desktopDataDirectories;  // none: the XDG folders
    };

    static constexpr float messagingTimeout = 0.05f;
    // The identifiers whose page address is read from the window.
    static const std::set<std::string>& browserBundleIDs();
    // Text with white space and line breaks removed at both ends; none when nothing is left.
    static std::optional<std::string> string(const std::optional<std::string>& value);

    AXWindowProvider(asio::any_io_executor blocking, bool probesPrivateBadge);
    AXWindowProvider(asio::any_io_executor blocking, bool probesPrivateBadge, Options options);

    bool probesPrivateBadge() const { return probesPrivateBadge_; }

    asio::awaitable<std::optional<WindowSample>> focusedWindow() override;
    // An X11 display whose window manager publishes the active window; none (a Wayland-only
    // session, no display) is no permission.
    asio::awaitable<bool> isPermitted() override;

private:
    struct Reader;
    static asio::awaitable<std::optional<WindowSample>> readWindow(std::shared_ptr<Reader> reader);
    static asio::awaitable<bool> readPermission(std::shared_ptr<Reader> reader);

    bool probesPrivateBadge_;
    asio::strand<asio::any_io_executor> queue_;
    std::shared_ptr<Reader> reader_;
};

}  // namespace morrowlake

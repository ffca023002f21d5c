#pragma once

#include "Collectors/Framework/WindowProvider.hpp"
#include "Collectors/Window/WindowSource.hpp"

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

// The system window provider: the window in front, its client's application (see AppIdentity)
// and its title, from the source the login session calls for (WindowSource): the EWMH active
// window of an X11 display, a wlroots compositor's activated toplevel, KWin's active window
// as our script reports it, or GNOME Shell's focused window as our extension tells it. X requests run on one
// serial executor of the blocking pool, each reply awaited for at most `messagingTimeout`; the
// compositor pushes its changes to a thread of the Wayland source, so a read there costs no round
// trip. Neither exposes a document, page address or private-window badge, so those stay absent;
// private windows are still recognised from their titles by the ignore rules. Never writes, never
// prompts.
class AXWindowProvider final : public WindowProvider {
public:
    struct Options {
        std::string display;  // empty: $DISPLAY
        std::chrono::milliseconds replyTimeout{50};
        std::filesystem::path procRoot = "/proc";
        std::optional<std::vector<std::filesystem::path>> desktopDataDirectories;  // none: the XDG folders
        // None: chosen from the login session at the first read.
        std::optional<WindowSource> source = WindowSource{};
        std::chrono::milliseconds waylandReplyTimeout = platform::wayland::WlrForeignToplevels::defaultReplyTimeout;
        std::string kwinBusAddress;                     // empty: the session bus
        std::optional<std::filesystem::path> kwinScriptFolder;  // none: $XDG_RUNTIME_DIR/morrowlake
        std::string gnomeBusAddress;                    // empty: the session bus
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
    // X11: a display whose window manager publishes the active window. Wayland: the compositor
    // answers with its toplevels and their activation; anything else (XWayland alone, no
    // display) is no permission.
    asio::awaitable<bool> isPermitted() override;
    std::string missingPermissionText() const override;
    std::string sourceText() const override;
    // Whether `source` reads windows now, asked once afresh (for KWin: the script is loaded and
    // unloaded again; for GNOME Shell: our extension answers). Blocking.
    static bool canRead(const WindowSource& source, const std::string& display = {},
                        std::chrono::milliseconds replyTimeout = std::chrono::milliseconds(50));
    // The source in use; none until the first read chose it.
    std::optional<WindowSource> source() const;

private:
    struct Reader;
    static asio::awaitable<std::optional<WindowSample>> readWindow(std::shared_ptr<Reader> reader);
    static asio::awaitable<bool> readPermission(std::shared_ptr<Reader> reader);

    bool probesPrivateBadge_;
    asio::strand<asio::any_io_executor> queue_;
    std::shared_ptr<Reader> reader_;
};

}  // namespace morrowlake

#include "Collectors/Window/AXWindowProvider.hpp"

#include "Collectors/Apps/AppIdentity.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"
#include "Platform/Linux/X11/X11ActiveWindow.hpp"

#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>


namespace morrowlake {

struct AXWindowProvider::Reader {
    platform::x11::X11ActiveWindow display;
    AppIdentity identity;

    explicit Reader(const Options& options)
        : display(options.display, options.replyTimeout),
          identity(std::make_shared<platform::proc::ProcReader>(options.procRoot),
                   std::make_shared<platform::desktop::DesktopEntries>(
                       options.desktopDataDirectories.value_or(platform::desktop::DesktopEntries::defaultDataDirectories()))) {}
};

const std::set<std::string>& AXWindowProvider::browserBundleIDs() {
    static const std::set<std::string> ids{
        "com.apple.Safari",        "com.apple.SafariTechnologyPreview",   "com.google.Chrome",
        "com.google.Chrome.beta",  "com.google.Chrome.canary",            "company.thebrowser.Browser",
        "company.thebrowser.dia",  "org.mozilla.firefox",                 "org.mozilla.firefoxdeveloperedition",
        "com.microsoft.edgemac",   "com.brave.Browser",                   "com.brave.Browser.beta",
    };
    return ids;
}

std::optional<std::string> AXWindowProvider::string(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    std::string trimmed = UnicodeTrim::trimmingWhitespaceAndNewlines(*value);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

AXWindowProvider::AXWindowProvider(asio::any_io_executor blocking, bool probesPrivateBadge)
    : AXWindowProvider(std::move(blocking), probesPrivateBadge, Options{}) {}

AXWindowProvider::AXWindowProvider(asio::any_io_executor blocking, bool probesPrivateBadge, Options options)
    : probesPrivateBadge_(probesPrivateBadge), queue_(asio::make_strand(std::move(blocking))),
      reader_(std::make_shared<Reader>(options)) {}

asio::awaitable<std::optional<WindowSample>> AXWindowProvider::focusedWindow() {
    return asio::co_spawn(queue_, readWindow(reader_), asio::use_awaitable);
}

asio::awaitable<bool> AXWindowProvider::isPermitted() {
    // It messages the display, so unlike elsewhere it runs on the serial executor too.
    return asio::co_spawn(queue_, readPermission(reader_), asio::use_awaitable);
}

asio::awaitable<bool> AXWindowProvider::readPermission(std::shared_ptr<Reader> reader) {
    co_return reader->display.supportsActiveWindow();
}

asio::awaitable<std::optional<WindowSample>> AXWindowProvider::readWindow(std::shared_ptr<Reader> reader) {
    if (!reader->display.supportsActiveWindow()) co_return std::nullopt;
    auto window = reader->display.activeWindow();
    if (!window) co_return std::nullopt;  // no application in front
    // A window destroyed while still named active is no application in front either.
    auto found = reader->display.windowInfo(*window);
    if (!found) co_return std::nullopt;
    const auto& info = *found;
    DeviceApp app = reader->identity.application(info.pid, info.instanceName, info.className);

    WindowSample sample;
    sample.bundleID = app.bundleID;
    sample.app = app.name.empty() ? app.bundleID : app.name;
    sample.title = string(info.title).value_or("");
    // The window exposes no document and no page address, and no badge to probe: with nothing
    // examined the private hint stays absent even when probesPrivateBadge is set.
    sample.at = std::chrono::system_clock::now();
    co_return sample;
}

}  // namespace morrowlake

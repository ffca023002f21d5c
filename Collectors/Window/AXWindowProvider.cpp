#include "Collectors/Window/AXWindowProvider.hpp"

#include "Collectors/Apps/AppIdentity.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"
#include "Platform/Linux/GNOME/GnomeShellActiveWindow.hpp"
#include "Platform/Linux/KWin/KWinActiveWindow.hpp"
#include "Platform/Linux/X11/X11ActiveWindow.hpp"

#include <unistd.h>

#include <cstdlib>

#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>


namespace morrowlake {

namespace {

// Per user and gone at logout; KWin, running as the same user, reads the script there.
std::filesystem::path defaultScriptFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::filesystem::path(runtime) / "morrowlake";
    return std::filesystem::temp_directory_path() / ("morrowlake-" + std::to_string(::getuid()));
}

}  // namespace

struct AXWindowProvider::Reader {
    platform::x11::X11ActiveWindow display;
    AppIdentity identity;
    std::chrono::milliseconds waylandReplyTimeout;
    std::unique_ptr<platform::wayland::WlrForeignToplevels> toplevels;  // for the wlroots source
    std::unique_ptr<platform::kwin::KWinActiveWindow> kwin;             // for KDE Plasma
    std::unique_ptr<platform::gnome::GnomeShellActiveWindow> gnome;     // for GNOME Shell
    std::string kwinBusAddress;
    std::string gnomeBusAddress;
    std::filesystem::path kwinScriptFolder;
    mutable std::mutex mutex;
    std::optional<WindowSource> source;  // under `mutex`: the texts are read from other executors

    explicit Reader(const Options& options)
        : display(options.display, options.replyTimeout),
          identity(std::make_shared<platform::proc::ProcReader>(options.procRoot),
                   std::make_shared<platform::desktop::DesktopEntries>(
                       options.desktopDataDirectories.value_or(platform::desktop::DesktopEntries::defaultDataDirectories()))),
          waylandReplyTimeout(options.waylandReplyTimeout), kwinBusAddress(options.kwinBusAddress),
          gnomeBusAddress(options.gnomeBusAddress),
          kwinScriptFolder(options.kwinScriptFolder.value_or(defaultScriptFolder())) {
        if (options.source) use(*options.source);
    }

    void use(const WindowSource& chosen) {
        if (chosen.kind == WindowSource::wlroots)
            toplevels = std::make_unique<platform::wayland::WlrForeignToplevels>(chosen.waylandDisplay, waylandReplyTimeout);
        if (chosen.kind == WindowSource::kdePlasma)
            kwin = std::make_unique<platform::kwin::KWinActiveWindow>(kwinBusAddress, kwinScriptFolder);
        if (chosen.kind == WindowSource::gnomeShell)
            gnome = std::make_unique<platform::gnome::GnomeShellActiveWindow>(gnomeBusAddress);
        std::lock_guard lock(mutex);
        source = chosen;
    }

    // On the serial executor: the source, chosen from the session the first time.
    WindowSource chosen() {
        {
            std::lock_guard lock(mutex);
            if (source) return *source;
        }
        WindowSource picked = WindowSource::choose(WindowSource::Session::fromEnvironment(), &WindowSource::advertised);
        std::string where = !picked.isWayland() ? "X11" : picked.desktop.empty() ? "the Wayland compositor" : picked.desktop;
        Log::collectors().notice("Windows are read from %{public}s", {where});
        use(picked);
        return picked;
    }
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

bool AXWindowProvider::canRead(const WindowSource& source, const std::string& display,
                               std::chrono::milliseconds replyTimeout) {
    switch (source.kind) {
        case WindowSource::x11: return platform::x11::X11ActiveWindow(display, replyTimeout).supportsActiveWindow();
        case WindowSource::wlroots: return platform::wayland::WlrForeignToplevels(source.waylandDisplay).connect();
        case WindowSource::kdePlasma: return platform::kwin::KWinActiveWindow({}, defaultScriptFolder()).start();
        case WindowSource::gnomeShell: return platform::gnome::GnomeShellActiveWindow({}).start();
        default: return false;
    }
}

std::optional<WindowSource> AXWindowProvider::source() const {
    std::lock_guard lock(reader_->mutex);
    return reader_->source;
}

std::string AXWindowProvider::missingPermissionText() const {
    auto chosen = source();
    return chosen ? chosen->missingText() : WindowSource{}.missingText();
}

std::string AXWindowProvider::sourceText() const {
    auto chosen = source();
    return chosen ? chosen->runningText() : std::string();
}

asio::awaitable<bool> AXWindowProvider::readPermission(std::shared_ptr<Reader> reader) {
    switch (reader->chosen().kind) {
        case WindowSource::x11: co_return reader->display.supportsActiveWindow();
        case WindowSource::wlroots: co_return reader->toplevels->connect();
        case WindowSource::kdePlasma: co_return reader->kwin->start();
        case WindowSource::gnomeShell: co_return reader->gnome->start();
        default: co_return false;  // XWayland's windows alone are not the desktop's
    }
}

asio::awaitable<std::optional<WindowSample>> AXWindowProvider::readWindow(std::shared_ptr<Reader> reader) {
    WindowSource source = reader->chosen();
    std::optional<int32_t> pid;
    std::optional<std::string> instanceName;
    std::optional<std::string> className;
    std::optional<std::string> title;
    if (source.kind == WindowSource::x11) {
        if (!reader->display.supportsActiveWindow()) co_return std::nullopt;
        auto window = reader->display.activeWindow();
        if (!window) co_return std::nullopt;  // no application in front
        // A window destroyed while still named active is no application in front either.
        auto found = reader->display.windowInfo(*window);
        if (!found) co_return std::nullopt;
        pid = found->pid;
        instanceName = std::move(found->instanceName);
        className = std::move(found->className);
        title = std::move(found->title);
    } else if (source.kind == WindowSource::wlroots) {
        if (!reader->toplevels->connect()) co_return std::nullopt;
        auto front = reader->toplevels->activated();
        if (!front) co_return std::nullopt;  // nothing activated: no application in front
        // The app id is what a desktop file is named after or lists as StartupWMClass; the
        // protocol names no process.
        if (!front->appID.empty()) className = std::move(front->appID);
        title = std::move(front->title);
    } else if (source.kind == WindowSource::kdePlasma) {
        if (!reader->kwin->start()) co_return std::nullopt;
        auto front = reader->kwin->active();
        if (!front) co_return std::nullopt;  // nothing active
        pid = front->pid;
        if (!front->resourceClass.empty()) className = std::move(front->resourceClass);
        title = std::move(front->caption);
    } else if (source.kind == WindowSource::gnomeShell) {
        if (!reader->gnome->start()) co_return std::nullopt;
        auto front = reader->gnome->active();
        if (!front) co_return std::nullopt;  // nothing has the focus
        // The WM class is what X11 gives too: a desktop file's name or its StartupWMClass.
        pid = front->pid;
        if (!front->wmClass.empty()) className = std::move(front->wmClass);
        title = std::move(front->title);
    } else {
        co_return std::nullopt;
    }
    DeviceApp app = reader->identity.application(pid, instanceName, className);

    WindowSample sample;
    sample.bundleID = app.bundleID;
    sample.app = app.name.empty() ? app.bundleID : app.name;
    sample.title = string(title).value_or("");
    // The window exposes no document and no page address, and no badge to probe: with nothing
    // examined the private hint stays absent even when probesPrivateBadge is set.
    sample.at = std::chrono::system_clock::now();
    co_return sample;
}

}  // namespace morrowlake

#include "Platform/Linux/GNOME/GnomeShellExtensionInstaller.hpp"

#include "Platform/Linux/GNOME/GnomeShellExtension.hpp"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

namespace morrowlake::platform::gnome {
namespace {

struct Bus {
    sd_bus* bus = nullptr;
    explicit Bus(const std::string& address) {
        if (address.empty()) {
            if (sd_bus_open_user(&bus) < 0) bus = nullptr;
            return;
        }
        if (sd_bus_new(&bus) < 0) {
            bus = nullptr;
            return;
        }
        sd_bus_set_address(bus, address.c_str());
        sd_bus_set_bus_client(bus, 1);
        if (sd_bus_start(bus) < 0) bus = sd_bus_unref(bus);
    }
    ~Bus() {
        if (bus) sd_bus_flush_close_unref(bus);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
};

std::string errnoText(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Each missing folder on the way made owner-only; the ones that exist stay as they are.
bool makeFolders(const std::filesystem::path& folder, std::string& reason) {
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) continue;
        reason = errnoText(("cannot make " + built.string()).c_str(), errno);
        return false;
    }
    return true;
}

bool writeFile(const std::filesystem::path& path, const std::string& text, std::string& reason) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = errnoText(("cannot write " + path.string()).c_str(), errno);
        return false;
    }
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int error = errno;
    written = ::fsync(fd) == 0 && written;
    ::close(fd);
    if (!written) reason = errnoText(("cannot write " + path.string()).c_str(), error);
    return written;
}

void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

GnomeShellExtensionInstaller::GnomeShellExtensionInstaller(std::filesystem::path extensionsFolder,
                                                           std::string busAddress, Runner runner)
    : extensionsFolder_(extensionsFolder.empty() ? defaultExtensionsFolder() : std::move(extensionsFolder)),
      busAddress_(std::move(busAddress)), runner_(runner ? std::move(runner) : Runner(&runProgram)) {}

std::filesystem::path GnomeShellExtensionInstaller::defaultExtensionsFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    if (data && *data == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : "/") / ".local" / "share";
    }
    return base / "gnome-shell" / "extensions";
}

std::filesystem::path GnomeShellExtensionInstaller::folder() const {
    return extensionsFolder_ / GnomeShellExtension::uuid;
}

GnomeShellExtensionInstaller::State GnomeShellExtensionInstaller::state() const {
    Bus connection(busAddress_);
    if (connection.bus) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int owned = 0;
        if (sd_bus_call_method(connection.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                               GnomeShellExtension::busName) >= 0)
            sd_bus_message_read(reply, "b", &owned);
        sd_bus_error_free(&error);
        if (reply) sd_bus_message_unref(reply);
        if (owned) return State::running;
    }
    std::error_code ignored;
    return std::filesystem::is_regular_file(folder() / "metadata.json", ignored) ? State::disabled
                                                                                 : State::notInstalled;
}

std::string GnomeShellExtensionInstaller::shellVersion() const {
    Bus connection(busAddress_);
    if (!connection.bus) return {};
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* version = nullptr;
    std::string result;
    if (sd_bus_get_property_string(connection.bus, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                   "ShellVersion", &error, &version) >= 0 &&
        version)
        result = version;
    std::free(version);
    sd_bus_error_free(&error);
    return result;
}

GnomeShellExtensionInstaller::Outcome GnomeShellExtensionInstaller::install() const {
    std::string reason;
    if (!makeFolders(extensionsFolder_, reason)) return {Outcome::notWritten, reason};
    // Written whole beside the folder, then swapped in: GNOME Shell never reads half an extension.
    std::string pattern = (extensionsFolder_ / ("." + std::string(GnomeShellExtension::uuid) + ".new-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {Outcome::notWritten, errnoText("cannot make a folder", errno)};
    std::filesystem::path staged = pattern;
    std::error_code ignored;
    auto abandon = [&](std::string why) {
        std::filesystem::remove_all(staged, ignored);
        return Outcome{Outcome::notWritten, std::move(why)};
    };
    for (const auto& file : GnomeShellExtension::files(GnomeShellExtension::styleFor(shellVersion())))
        if (!writeFile(staged / file.name, file.text, reason)) return abandon(reason);

    const std::filesystem::path target = folder();
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) {
        // The earlier copy lands where the new one was staged, and goes.
        if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
            return abandon(errnoText(("cannot replace " + target.string()).c_str(), errno));
    } else if (::rename(staged.c_str(), target.c_str()) != 0) {
        return abandon(errnoText(("cannot move into " + target.string()).c_str(), errno));
    }
    std::filesystem::remove_all(staged, ignored);
    syncFolder(extensionsFolder_);
    return enable();
}

GnomeShellExtensionInstaller::Outcome GnomeShellExtensionInstaller::enable() const {
    int status = runner_({"gnome-extensions", "enable", GnomeShellExtension::uuid}, nullptr);
    if (status == 0) return {Outcome::enabled, {}};
    std::string reason = status < 0 ? std::string("gnome-extensions did not run")
                                    : "gnome-extensions ended with status " + std::to_string(status);
    std::string value;
    if (runner_({"gsettings", "get", "org.gnome.shell", "enabled-extensions"}, &value) != 0)
        return {Outcome::notEnabled, reason + "; gsettings could not read the enabled extensions"};
    std::optional<std::string> wanted = withExtension(value, GnomeShellExtension::uuid);
    if (!wanted) return {Outcome::notEnabled, reason + "; the enabled extensions read as " + value};
    if (runner_({"gsettings", "set", "org.gnome.shell", "enabled-extensions", *wanted}, nullptr) != 0)
        return {Outcome::notEnabled, reason + "; gsettings could not write the enabled extensions"};
    return {Outcome::enabledAtLogin, reason};
}

std::optional<std::string> GnomeShellExtensionInstaller::withExtension(const std::string& value,
                                                                       const std::string& uuid) {
    std::string_view text = value;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.starts_with("@as ")) text.remove_prefix(4);
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::vector<std::string> names;
    while (true) {
        std::size_t open = text.find_first_not_of(' ');
        if (open == std::string_view::npos) break;
        if (!names.empty()) {  // names are parted by commas
            if (text[open] != ',') return std::nullopt;
            open = text.find_first_not_of(' ', open + 1);
            if (open == std::string_view::npos) return std::nullopt;
        }
        char quote = text[open];
        if (quote != '\'' && quote != '"') return std::nullopt;
        std::size_t close = text.find(quote, open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view name = text.substr(open + 1, close - open - 1);
        if (name.find_first_of("\\'") != std::string_view::npos) return std::nullopt;  // no uuid needs escapes
        names.emplace_back(name);
        text.remove_prefix(close + 1);
    }
    bool present = false;
    for (const auto& name : names) present = present || name == uuid;
    if (!present) names.push_back(uuid);
    std::string list = "[";
    for (std::size_t index = 0; index < names.size(); ++index)
        list += (index ? ", '" : "'") + names[index] + "'";
    return list + "]";
}

int GnomeShellExtensionInstaller::runProgram(const std::vector<std::string>& command, std::string* output) {
    if (command.empty()) return -1;
    int printed[2] = {-1, -1};
    if (output && ::pipe2(printed, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) {
        if (fd == 1 && output) posix_spawn_file_actions_adddup2(&actions, printed[1], 1);
        else posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    // The program gets the default for a broken pipe, whatever this process chose for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    int error = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (output) ::close(printed[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    if (output) {
        // Read to its end, so a long answer never blocks the program on a full pipe.
        output->clear();
        char buffer[4096];
        while (error == 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{printed[0], POLLIN, 0};
            if (::poll(&readable, 1, 100) < 0 && errno != EINTR) break;
            if (!(readable.revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = ::read(printed[0], buffer, sizeof buffer);
            if (n <= 0) break;
            output->append(buffer, static_cast<std::size_t>(n));
        }
        ::close(printed[0]);
    }
    if (error != 0) return -1;
    int status = 0;
    while (true) {
        pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace morrowlake::platform::gnome

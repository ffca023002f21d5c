#include "App/Startup/LoginItem.hpp"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/AtomicFile.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

namespace {

class LoginItemError : public MorrowlakeError {
public:
    using MorrowlakeError::MorrowlakeError;
};

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// One argument of an Exec line: always quoted, with the characters the quoting reserves
// escaped, then escaped again as a string value; % doubled so it is no field code.
std::string execArgument(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw LoginItemError("The program's path holds a control character and cannot start at login.");
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

void removeEntry(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::remove(file, error);
    if (error) throw FileError::fromErrno(file, error.value(), "Could not remove");
}

void createFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw FileError::fromErrno(folder, error.value(), "Could not create");
}

}  // namespace

std::filesystem::path LoginItem::autostartFile() { return autostartFile(processEnvironment()); }

std::filesystem::path LoginItem::autostartFile(const Environment& environment) {
    auto config = environment.find("XDG_CONFIG_HOME");
    // XDG base directories ignore a relative value.
    std::filesystem::path base = config != environment.end() && config->second.starts_with('/')
                                     ? std::filesystem::path(config->second)
                                     : AppPaths::homeDirectory(environment) / ".config";
    return base / "autostart" / fileName;
}

std::filesystem::path LoginItem::runningProgram(const std::filesystem::path& link) {
    std::error_code error;
    std::string path = std::filesystem::read_symlink(link, error).string();
    if (error) throw FileError::fromErrno(link, error.value(), "Could not read");
    // An update that replaced the file leaves the new program at the same path.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

std::string LoginItem::desktopEntry(const std::filesystem::path& executable) {
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Morrowlake\n"
                        "Comment=Records where your working time goes\n";
    entry += "Exec=" + execArgument(executable.string()) + "\n";
    entry += "Terminal=false\n";
    return entry;
}

bool LoginItem::isSwitchedOn(const std::string& entry) {
    std::istringstream lines(entry);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, equals));
        std::string value = trimmed(line.substr(equals + 1));
        if (key == "Hidden" && value == "true") return false;
        // GNOME's startup-applications switch writes this instead of Hidden.
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

bool LoginItem::isRegistered() {
    std::ifstream file(autostartFile(), std::ios::binary);
    if (!file) return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    return isSwitchedOn(contents.str());
}

std::optional<std::string> LoginItem::set(bool enabled) {
    try {
        auto file = autostartFile();
        if (enabled) {
            std::string entry = desktopEntry(runningProgram());
            createFolder(file.parent_path());
            AtomicFile::write(file, entry, 0644);
        } else {
            removeEntry(file);
        }
        return std::nullopt;
    } catch (...) {
        auto failure = std::current_exception();
        Log::app().failure("Login item change failed: %{private}s", failure);
        return std::string(refused) + describe(failure);
    }
}

LoginItemClient LoginItemClient::live() {
    LoginItemClient client;
    // No approval step exists, so registered and enabled are one state.
    client.isEnabled = [] { return LoginItem::isRegistered(); };
    client.setEnabled = [](bool enabled) { return LoginItem::set(enabled); };
    client.isRegistered = [] { return LoginItem::isRegistered(); };
    return client;
}

LoginItemClient LoginItemClient::preview() {
    auto state = std::make_shared<PreviewState>();
    LoginItemClient client;
    client.isEnabled = [state] { return state->enabled; };
    client.setEnabled = [state](bool enabled) -> std::optional<std::string> {
        state->enabled = enabled;
        return std::nullopt;
    };
    return client;
}

}  // namespace morrowlake

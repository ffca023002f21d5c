#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Puts our GNOME Shell extension (GnomeShellExtension) into the person's extensions folder and
// asks GNOME Shell to turn it on, and says how far it got. Plain Linux, nothing of ours.
namespace morrowlake::platform::gnome {

class GnomeShellExtensionInstaller {
public:
    enum class State {
        notInstalled,  // no files of ours and nothing owns the extension's bus name
        disabled,      // the files are there but the extension does not run (off, or not loaded yet)
        running,       // someone owns the extension's bus name
    };
    // Runs a program with these words (the program first), never through a shell: its exit
    // status, or -1 when it did not start or did not end in time. What it prints goes to
    // `output` when one is given.
    using Runner = std::function<int(const std::vector<std::string>& command, std::string* output)>;

    struct Outcome {
        enum Case {
            enabled,         // GNOME Shell turned it on
            enabledAtLogin,  // named in the shell's enabled extensions, for the shell to load at login
            notEnabled,
            notWritten,
        };
        Case value;
        std::string reason;  // for the log: what failed
        bool operator==(const Outcome&) const = default;
    };

    // `extensionsFolder` empty: the user's (defaultExtensionsFolder()); `busAddress` empty: the
    // session bus; no runner: runProgram.
    explicit GnomeShellExtensionInstaller(std::filesystem::path extensionsFolder = {}, std::string busAddress = {},
                                          Runner runner = {});

    // $XDG_DATA_HOME/gnome-shell/extensions, else ~/.local/share/gnome-shell/extensions.
    static std::filesystem::path defaultExtensionsFolder();
    // Where our files go: the extensions folder's entry named after our uuid.
    std::filesystem::path folder() const;

    State state() const;
    // Writes the extension in the style of the running shell (owner-only, replacing any earlier
    // copy whole), then turns it on.
    Outcome install() const;
    // `gnome-extensions enable <uuid>`. GNOME Shell turns on only extensions it has loaded, which
    // under Wayland it does at login; one it has not loaded yet is added to the shell's
    // enabled-extensions setting (through gsettings) instead.
    Outcome enable() const;
    // The setting's value with `uuid` added, as gsettings reads and writes it ("['a@b', 'c@d']",
    // "@as []"); none when `value` is no list of names.
    static std::optional<std::string> withExtension(const std::string& value, const std::string& uuid);
    // The running shell's version ("46.2"); empty when no shell answers.
    std::string shellVersion() const;

    // posix_spawnp with no input and no error stream, waited for at most ten seconds.
    static int runProgram(const std::vector<std::string>& command, std::string* output = nullptr);

private:
    std::filesystem::path extensionsFolder_;
    std::string busAddress_;
    Runner runner_;
};

}  // namespace morrowlake::platform::gnome

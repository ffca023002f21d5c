#pragma once

#include <QDBusConnection>

#include <filesystem>
#include <functional>

class QMessageBox;
class QWidget;

namespace morrowlake {

// Shows a file in the desktop's file manager, selected: org.freedesktop.FileManager1's
// ShowItems with the file's URI over the session bus. When no file manager answers (none runs
// that speaks it, the call fails, or there is no session bus), a note over the window that asked
// says where the file is, with buttons that copy the path and open its folder: otherwise the
// click would do nothing visible. Returns at once; the answer is handled on the main loop.
struct FileReveal {
    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* objectPath = "/org/freedesktop/FileManager1";
    static constexpr const char* interface = "org.freedesktop.FileManager1";
    static constexpr const char* noteName = "file-reveal-note";

    // What happens when no file manager answered; the live one shows the note.
    using Unanswered = std::function<void(const std::filesystem::path& file)>;

    static void reveal(const std::filesystem::path& file, QWidget* from);
    static void reveal(const std::filesystem::path& file, const QDBusConnection& bus, Unanswered unanswered);
    // The note: where the file is, "Copy path", "Open folder" and "Close"; window-modal over
    // `from`'s window, gone when closed.
    static QMessageBox* showWhere(const std::filesystem::path& file, QWidget* from);
    static void openFolder(const std::filesystem::path& folder);
};

}  // namespace morrowlake

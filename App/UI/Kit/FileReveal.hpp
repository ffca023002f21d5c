#pragma once

#include <QDBusConnection>

#include <filesystem>
#include <functional>

namespace morrowlake {

// Shows a file in the desktop's file manager, selected: org.freedesktop.FileManager1's
// ShowItems with the file's URI over the session bus. When no file manager answers (none runs
// that speaks it, or the call fails), the folder that holds the file opens instead. Returns at
// once; the answer is handled on the main loop.
struct FileReveal {
    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* objectPath = "/org/freedesktop/FileManager1";
    static constexpr const char* interface = "org.freedesktop.FileManager1";

    // Opens a folder; the live one asks the desktop's default handler.
    using OpenFolder = std::function<void(const std::filesystem::path& folder)>;

    static void reveal(const std::filesystem::path& file);
    static void reveal(const std::filesystem::path& file, const QDBusConnection& bus, OpenFolder openFolder);
    static void openFolder(const std::filesystem::path& folder);
};

}  // namespace morrowlake

#include "App/Shell/UserDefaults.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QSettings>
#include <QString>

#include <cerrno>
#include <cstring>
#include <exception>

#include "Core/Foundation/FilePermissions.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    static std::shared_ptr<UserDefaults> defaults = std::make_shared<FileUserDefaults>(liveFile(processEnvironment()));
    return defaults;
}

std::filesystem::path UserDefaults::liveFile(const Environment& environment) {
    auto config = environment.find("XDG_CONFIG_HOME");
    // XDG base directories ignore a relative value.
    std::filesystem::path base = config != environment.end() && config->second.starts_with('/')
                                     ? std::filesystem::path(config->second)
                                     : AppPaths::homeDirectory(environment) / ".config";
    return base / "Morrowlake" / "Morrowlake.conf";
}

std::optional<std::string> MemoryUserDefaults::string(const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void MemoryUserDefaults::set(const std::string& key, const std::string& value) { values_[key] = value; }

struct FileUserDefaults::Store {
    explicit Store(const std::filesystem::path& file)
        : settings(QString::fromStdString(file.string()), QSettings::IniFormat) {}
    QSettings settings;
};

namespace {

// The folder and an empty file made owner-only before QSettings first writes: its atomic save
// keeps the mode of the file it replaces.
void prepareOwnerOnly(const std::filesystem::path& file) {
    try {
        FilePermissions::createDirectories(file.parent_path());
    } catch (const std::exception& error) {
        Log::app().error("Could not create the preferences folder: %{private}s", {std::string(error.what())});
        return;
    }
    int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FilePermissions::fileMode);
    if (descriptor >= 0) {
        ::close(descriptor);
    } else if (errno != EEXIST) {
        Log::app().error("Could not create the preferences file: %{public}s", {std::string(std::strerror(errno))});
    }
    FilePermissions::restrict(file);
}

}  // namespace

FileUserDefaults::FileUserDefaults(std::filesystem::path file) : file_(std::move(file)), store_(std::make_unique<Store>(file_)) {}

FileUserDefaults::~FileUserDefaults() = default;

std::optional<std::string> FileUserDefaults::string(const std::string& key) const {
    const QVariant value = store_->settings.value(QString::fromStdString(key));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
}

void FileUserDefaults::set(const std::string& key, const std::string& value) {
    prepareOwnerOnly(file_);
    store_->settings.setValue(QString::fromStdString(key), QString::fromStdString(value));
    store_->settings.sync();
    if (store_->settings.status() != QSettings::NoError)
        Log::app().error("Could not save the preferences file %{private}s", {file_.string()});
    FilePermissions::restrict(file_);
}

}  // namespace morrowlake

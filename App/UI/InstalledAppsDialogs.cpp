#include "App/UI/InstalledAppsDialogs.hpp"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include "App/UI/FileDialogFolderChooser.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Platform/Linux/Desktop/DesktopEntries.hpp"

namespace morrowlake {
namespace {

// The first applications folder that exists, the user's own before the system's.
QString applicationsFolder() {
    for (const std::filesystem::path& data : platform::desktop::DesktopEntries::defaultDataDirectories()) {
        std::error_code ignored;
        if (std::filesystem::is_directory(data / "applications", ignored))
            return QString::fromStdString((data / "applications").string());
    }
    return QDir::homePath();
}

}  // namespace

std::vector<std::string> InstalledAppsDialogs::choose() {
    QFileDialog dialog(nullptr, QString::fromUtf8(appsMessage), applicationsFolder(),
                       QStringLiteral("Applications (*.desktop)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setOption(QFileDialog::ReadOnly, true);  // no "new folder"
    dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8(buttonTitle));
    std::vector<std::string> identifiers;
    if (dialog.exec() != QDialog::Accepted) return identifiers;
    for (const QString& file : dialog.selectedFiles())
        if (auto id = InstalledApps::identifier(file.toStdString())) identifiers.push_back(*id);
    return identifiers;
}

// The one folder panel, which can choose several folders.
std::vector<std::filesystem::path> InstalledAppsDialogs::chooseIgnoredFolders() {
    return FileDialogFolderChooser().chooseFolders(AppPaths::homeDirectory(), buttonTitle, foldersMessage);
}

}  // namespace morrowlake

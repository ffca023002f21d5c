#include "App/UI/Kit/FileReveal.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <string>

#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {
// A file manager that has to start first may take a while; the fallback is not worth more.
constexpr int callTimeoutMilliseconds = 10000;
}  // namespace

void FileReveal::reveal(const std::filesystem::path& file) {
    reveal(file, QDBusConnection::sessionBus(), [](const std::filesystem::path& folder) { openFolder(folder); });
}

void FileReveal::reveal(const std::filesystem::path& file, const QDBusConnection& bus, OpenFolder openFolder) {
    if (!bus.isConnected()) {
        openFolder(file.parent_path());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, "ShowItems");
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [file, openFolder = std::move(openFolder)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (!finished->isError()) return;
                         Log::app().notice("The file manager could not show the file (%{public}s); opening its folder",
                                           {finished->error().name().toStdString()});
                         openFolder(file.parent_path());
                     });
}

void FileReveal::openFolder(const std::filesystem::path& folder) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string()))))
        Log::app().error("Could not open the folder of the file to show");
}

}  // namespace morrowlake

#include "App/UI/Kit/FileReveal.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include <string>

#include "App/UI/Kit/Pasteboard.hpp"
#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {
// A file manager that has to start first may take a while; the fallback is not worth more.
constexpr int callTimeoutMilliseconds = 10000;
}  // namespace

void FileReveal::reveal(const std::filesystem::path& file, QWidget* from) {
    QPointer<QWidget> asking(from);
    reveal(file, QDBusConnection::sessionBus(), [asking](const std::filesystem::path& shown) {
        // The window that asked may have gone meanwhile: the note then stands alone.
        showWhere(shown, asking.data());
    });
}

void FileReveal::reveal(const std::filesystem::path& file, const QDBusConnection& bus, Unanswered unanswered) {
    if (!bus.isConnected()) {
        Log::app().notice("No session bus to ask a file manager; saying where the file is");
        unanswered(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, interface, "ShowItems");
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [file, unanswered = std::move(unanswered)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (!finished->isError()) return;
                         Log::app().notice("The file manager could not show the file (%{public}s); saying where it is",
                                           {finished->error().name().toStdString()});
                         unanswered(file);
                     });
}

QMessageBox* FileReveal::showWhere(const std::filesystem::path& file, QWidget* from) {
    const QString path = QString::fromStdString(file.string());
    auto* note = new QMessageBox(from ? from->window() : nullptr);
    note->setObjectName(noteName);
    note->setAttribute(Qt::WA_DeleteOnClose);
    note->setWindowModality(from ? Qt::WindowModal : Qt::ApplicationModal);
    note->setIcon(QMessageBox::Information);
    note->setWindowTitle("No file manager answered");
    note->setTextFormat(Qt::PlainText);
    note->setText("No file manager answered. The file is here:");
    note->setInformativeText(path);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPushButton* copy = note->addButton("Copy path", QMessageBox::AcceptRole);
    copy->setObjectName("file-reveal-copy");
    QPushButton* folder = note->addButton("Open folder", QMessageBox::ActionRole);
    folder->setObjectName("file-reveal-open-folder");
    QPushButton* close = note->addButton("Close", QMessageBox::RejectRole);
    note->setDefaultButton(copy);
    note->setEscapeButton(close);
    QObject::connect(copy, &QPushButton::clicked, note, [path] { Pasteboard::copy(path); });
    QObject::connect(folder, &QPushButton::clicked, note, [file] { openFolder(file.parent_path()); });
    note->open();
    return note;
}

void FileReveal::openFolder(const std::filesystem::path& folder) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string()))))
        Log::app().error("Could not open the folder of the file to show");
}

}  // namespace morrowlake

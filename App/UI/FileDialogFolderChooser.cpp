#include "App/UI/FileDialogFolderChooser.hpp"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QApplication>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>

#include "App/Startup/WatchedFolderReview.hpp"

namespace morrowlake {

std::vector<std::filesystem::path> FileDialogFolderChooser::chooseFolders(const std::filesystem::path& startingAt,
                                                                          const std::string& buttonTitle,
                                                                          const std::string& message) {
    QFileDialog dialog(nullptr, QString::fromStdString(message), QString::fromStdString(startingAt.string()));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::ReadOnly, true);  // hides "New Folder"
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(buttonTitle));
    // The dialog picks one folder unless its views allow a wider selection.
    for (auto* view : dialog.findChildren<QListView*>()) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (auto* view : dialog.findChildren<QTreeView*>()) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::filesystem::path> chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.emplace_back(file.toStdString());
    return chosen;
}

bool FileDialogFolderChooser::confirmWatching(const std::filesystem::path&, const std::string& warning) {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName("watch-folder-confirmation");
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(WatchedFolderReview::title);
    box.setTextFormat(Qt::PlainText);
    box.setText(WatchedFolderReview::title);
    box.setInformativeText(QString::fromStdString(warning));
    QPushButton* watch = box.addButton(WatchedFolderReview::watchAnyway, QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == watch;
}

}  // namespace morrowlake

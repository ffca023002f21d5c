#include "App/UI/FileDialogFolderChooser.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "App/Startup/WatchedFolderReview.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class FileDialogFolderChooserTest : public testing::WidgetTest {
protected:
    // Answers the confirmation once it shows, with the button titled `answer`.
    void answerWith(const QString& answer) {
        QTimer::singleShot(0, [this, answer] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(window);
                if (!box || box->objectName() != "watch-folder-confirmation" || !box->isVisible()) continue;
                shownText = box->informativeText().toStdString();
                shownTitle = box->text().toStdString();
                if (const char* binaries = std::getenv("MORROWLAKE_TEST_BINARY_DIR")) {
                    const std::filesystem::path shots = std::filesystem::path(binaries) / "screenshots";
                    std::filesystem::create_directories(shots);
                    testing::renderWidget(*box).save(QString::fromStdString((shots / "WatchFolderConfirmation.png").string()));
                }
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == answer) button->click();
                return;
            }
            answerWith(answer);  // not shown yet
        });
    }
    std::string shownText;
    std::string shownTitle;
};

TEST_F(FileDialogFolderChooserTest, TheWatchConfirmationSaysTheWarningAndAnswersWithTheButtonPressed) {
    FileDialogFolderChooser chooser;
    const std::string warning =
        "\u201c/\u201d is a system folder: watching it follows file changes all over the system. Watch it anyway?";
    answerWith(WatchedFolderReview::watchAnyway);
    EXPECT_TRUE(chooser.confirmWatching("/", warning));
    EXPECT_EQ(shownText, warning);
    EXPECT_EQ(shownTitle, WatchedFolderReview::title);

    answerWith("Cancel");
    EXPECT_FALSE(chooser.confirmWatching("/", warning));
}

}  // namespace
}  // namespace morrowlake

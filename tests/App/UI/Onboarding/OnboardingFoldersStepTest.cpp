#include "App/UI/Onboarding/OnboardingFoldersStep.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <QCheckBox>
#include <QTest>

#include <string>
#include <vector>

#include "App/Startup/Permissions.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "OnboardingFixture.hpp"
#include "Support/MainLoopWaits.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;

class FolderList final : public FolderChooser {
public:
    explicit FolderList(std::vector<fs::path> folders) : folders_(std::move(folders)) {}
    std::vector<fs::path> chooseFolders(const fs::path&, const std::string&, const std::string&) override {
        return folders_;
    }
    bool confirmWatching(const fs::path& folder, const std::string& warning) override {
        asked.emplace_back(folder, warning);
        return confirms;
    }
    std::vector<std::pair<fs::path, std::string>> asked;
    bool confirms = false;

private:
    std::vector<fs::path> folders_;
};

class OnboardingFoldersStepTest : public testing::OnboardingFixture {
protected:
    void TearDown() override {
        Permissions::setFolderChooser(nullptr);
        OnboardingFixture::TearDown();
    }
    OnboardingFoldersStep& foldersStep(OnboardingSheet& sheet) {
        goTo(OnboardingStep::folders);
        auto* step = qobject_cast<OnboardingFoldersStep*>(sheet.step());
        EXPECT_NE(step, nullptr);
        return *step;
    }
    static std::vector<std::string> texts(const QWidget& view) {
        std::vector<std::string> shown;
        for (const WrapLabel* label : view.findChildren<WrapLabel*>())
            if (label->isVisible()) shown.push_back(label->text().toStdString());
        return shown;
    }
};

TEST_F(OnboardingFoldersStepTest, WithNoFoldersTheNoteAndAddFolderShow) {
    OnboardingFoldersStep& step = foldersStep(openSheet());
    ASSERT_TRUE(session()->progress().folders.empty());
    EXPECT_TRUE(step.rows().empty());
    EXPECT_TRUE(step.emptyNoteLabel()->isVisible());
    EXPECT_TRUE(step.addButton()->isVisible());
    EXPECT_EQ(step.addButton()->text(), QString::fromUtf8("Add folder\u2026"));
    EXPECT_EQ(step.addButton()->accessibleName(), "Add a folder for Morrowlake to watch");
    // No note about a system prompt: nothing asks here.
    EXPECT_EQ(texts(step), (std::vector<std::string>{OnboardingFoldersStep::explanation,
                                                     OnboardingFoldersStep::emptyNote}));

    // A choice that is cancelled adds nothing.
    Permissions::setFolderChooser(std::make_shared<FolderList>(std::vector<fs::path>{}));
    QTest::mouseClick(step.addButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(step.emptyNoteLabel()->isVisible());
}

TEST_F(OnboardingFoldersStepTest, RowsShowTheHomeAsTildeAndChangeTheEntryByItsFullPath) {
    const fs::path documents = home() / "Documents";
    fs::create_directories(documents);
    OnboardingSheet& sheet = openSheet();
    OnboardingFoldersStep& step = foldersStep(sheet);
    ASSERT_EQ(step.rows().size(), 1u);
    QCheckBox* suggested = step.rows().front();
    EXPECT_EQ(suggested->text(), "~/Documents");
    EXPECT_EQ(suggested->accessibleName(), "Watch ~/Documents");
    EXPECT_FALSE(suggested->isChecked()) << "a repeated setup ticks only existing roots";
    EXPECT_FALSE(step.emptyNoteLabel()->isVisible());
    EXPECT_EQ(step.findChildren<WrapLabel*>("onboarding-folder-added").size(), 0) << "a suggestion shows only its path";

    QTest::mouseClick(suggested, Qt::LeftButton);
    settle();
    ASSERT_EQ(session()->progress().folders.size(), 1u);
    EXPECT_EQ(session()->progress().folders[0].path, documents.string());
    EXPECT_TRUE(session()->progress().folders[0].isSelected);
    EXPECT_TRUE(step.binding(session()->progress().folders[0]).get());
    QTest::mouseClick(step.rows().front(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(session()->progress().folders[0].isSelected) << "unticked by its full path";

    // Chosen folders join the list ticked, marked as the user's; "&" stays a character.
    const fs::path added = home() / "R&D";
    const fs::path elsewhere = folder / "shared";
    Permissions::setFolderChooser(std::make_shared<FolderList>(std::vector<fs::path>{added, elsewhere}));
    QTest::mouseClick(step.addButton(), Qt::LeftButton);
    // Each pick's folders are counted in the background first.
    testing::turnUntil([&] { return session()->progress().folders.size() == 3; });
    settle();
    ASSERT_EQ(step.rows().size(), 3u);
    EXPECT_EQ(step.rows()[1]->text(), "~/R&&D");
    EXPECT_EQ(step.rows()[1]->accessibleName(), "Watch ~/R&D");
    EXPECT_TRUE(step.rows()[1]->isChecked());
    EXPECT_EQ(step.rows()[2]->text(), QString::fromStdString(elsewhere.string()));
    const auto marks = step.findChildren<WrapLabel*>("onboarding-folder-added");
    ASSERT_EQ(marks.size(), 2);
    for (const WrapLabel* mark : marks) EXPECT_EQ(mark->text(), "added by you");

    // The choices survive going back and forth.
    session()->retreat();
    OnboardingFoldersStep& again = foldersStep(sheet);
    ASSERT_EQ(again.rows().size(), 3u);
    EXPECT_FALSE(again.rows()[0]->isChecked());
    EXPECT_TRUE(again.rows()[2]->isChecked());
    again.binding(session()->progress().folders[2]).set(false);
    settle();
    EXPECT_FALSE(again.rows()[2]->isChecked());
    EXPECT_EQ(session()->progress().selectedFolders(), (std::vector<std::string>{added.string()}));
}

// An empty system folder: quick to count, and a system root all the same.
std::optional<fs::path> smallSystemRoot() {
    for (const char* candidate : {"/mnt", "/media", "/srv", "/opt"})
        if (fs::is_directory(candidate)) return fs::path(candidate);
    return std::nullopt;
}

TEST_F(OnboardingFoldersStepTest, ASystemFolderIsSaidAndAddedOnlyWhenThePersonSaysSo) {
    const std::optional<fs::path> root = smallSystemRoot();
    if (!root) GTEST_SKIP() << "no small system folder here";
    OnboardingFoldersStep& step = foldersStep(openSheet());
    const auto panel = std::make_shared<FolderList>(std::vector<fs::path>{*root});
    Permissions::setFolderChooser(panel);
    QTest::mouseClick(step.addButton(), Qt::LeftButton);
    testing::turnUntil([&] { return !panel->asked.empty(); });
    settle();
    ASSERT_EQ(panel->asked.size(), 1u);
    EXPECT_EQ(panel->asked[0].first, *root);
    EXPECT_NE(panel->asked[0].second.find("is a system folder"), std::string::npos) << panel->asked[0].second;
    EXPECT_TRUE(session()->progress().folders.empty()) << "declined: nothing added";

    panel->confirms = true;
    QTest::mouseClick(step.addButton(), Qt::LeftButton);
    testing::turnUntil([&] { return !session()->progress().folders.empty(); });
    settle();
    EXPECT_EQ(session()->progress().selectedFolders(), std::vector<std::string>{root->string()});
}

}  // namespace
}  // namespace morrowlake

#include "App/UI/Settings/Capture/IgnorePathList.hpp"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "App/Capture/InstalledApps.hpp"
#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Settings/Capture/IgnoreRow.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class FolderChooser final : public InstalledAppsChooser {
public:
    std::vector<std::filesystem::path> folders;
    std::vector<std::string> choose() override { return {}; }
    std::vector<std::filesystem::path> chooseIgnoredFolders() override { return folders; }
};

class IgnorePathListTest : public testing::WidgetTest {
protected:
    void make(std::vector<std::string> values, std::vector<std::string> defaults = {}) {
        list = std::make_unique<IgnorePathList>(
            std::move(values), std::move(defaults),
            [this](const std::vector<std::string>& paths) { added.push_back(paths); },
            [this](const std::string& path) { removed.push_back(path); }, chooser, "/home/ada");
        list->resize(420, 400);
        list->show();
        testing::processWidgetEvents();
    }

    std::shared_ptr<FolderChooser> chooser = std::make_shared<FolderChooser>();
    std::unique_ptr<IgnorePathList> list;
    std::vector<std::vector<std::string>> added;
    std::vector<std::string> removed;
};

TEST_F(IgnorePathListTest, RowsWriteTheHomeFolderAsATildeAndRemoveNamesTheFullPath) {
    struct Case {
        std::string path;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"/home/ada", "~"},
        {"/home/ada/private/notes", "~/private/notes"},
        {"/home/adam/x", "/home/adam/x"},
        {"/srv/data", "/srv/data"},
    };
    std::vector<std::string> values;
    for (const Case& c : cases) values.push_back(c.path);
    make(values);
    std::vector<IgnoreRow*> rows = list->addedRows();
    ASSERT_EQ(rows.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(rows[i]->title().toStdString(), cases[i].shown);
        EXPECT_EQ(rows[i]->removeButton()->accessibleName().toStdString(), "Stop ignoring " + cases[i].path);
        EXPECT_FALSE(rows[i]->isDefault());
    }
    rows[1]->removeButton()->click();
    EXPECT_EQ(removed, std::vector<std::string>{"/home/ada/private/notes"});
    EXPECT_EQ(list->disclosure()->title(), "Paths");
    EXPECT_EQ(list->disclosure()->countLabel()->text(), "4");
    EXPECT_EQ(list->builtInsToggle()->text(), "0 built-in") << "no built-in list, no rows";
    EXPECT_EQ(list->builtInRows().size(), 0u);
}

TEST_F(IgnorePathListTest, BuiltInPathsStayApartInTheNestedGroupAndCountInTheTitle) {
    make({"/srv/mine", "/srv/shipped"}, {"/srv/shipped", "/srv/other"});
    EXPECT_EQ(list->added(), std::vector<std::string>{"/srv/mine"});
    EXPECT_EQ(list->builtIns(), std::vector<std::string>{"/srv/shipped"});
    EXPECT_EQ(list->disclosure()->countLabel()->text(), "2");
    EXPECT_EQ(list->builtInsToggle()->text(), "1 built-in");
    EXPECT_EQ(list->builtInsToggle()->accessibleName(), "The 1 paths Morrowlake ships with");
    ASSERT_EQ(list->builtInRows().size(), 1u);
    EXPECT_TRUE(list->builtInRows()[0]->isDefault());
    EXPECT_FALSE(list->showsBuiltIns());
    list->disclosure()->setExpanded(true);
    testing::processWidgetEvents();
    EXPECT_FALSE(list->builtInRows()[0]->isVisible());
    list->builtInsToggle()->click();
    testing::processWidgetEvents();
    EXPECT_TRUE(list->showsBuiltIns());
    EXPECT_TRUE(list->builtInRows()[0]->isVisible());
}

TEST_F(IgnorePathListTest, AFolderChosenThroughALinkIsHandedOnAsItsTarget) {
    testing::TemporaryDirectory folder;
    std::filesystem::create_directories(folder.path() / "real" / "private");
    std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");
    const std::filesystem::path real = std::filesystem::canonical(folder.path() / "real" / "private");
    make({});
    chooser->folders = {folder.path() / "link" / "private", folder.path() / "missing"};
    list->chooseButton()->click();
    chooser->folders = {};
    list->chooseButton()->click();
    EXPECT_EQ(added, (std::vector<std::vector<std::string>>{{real.string(), (folder.path() / "missing").string()}, {}}))
        << "a folder that cannot be resolved keeps the chosen path; a cancelled chooser gives none";
}

}  // namespace
}  // namespace morrowlake

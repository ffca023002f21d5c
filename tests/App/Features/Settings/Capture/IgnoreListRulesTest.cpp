#include "App/Features/Settings/Capture/IgnoreListRules.hpp"

#include <gtest/gtest.h>

#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

TEST(IgnoreListRulesTest, ATypedEntryIsTrimmedOfSpacesAndTabsAndRefusedWhenEmptyOrListed) {
    struct Case {
        std::string draft;
        std::vector<std::string> values;
        bool canAdd;
        std::optional<std::string> accepted;
    };
    const std::vector<Case> cases = {
        {" example.com ", {}, true, "example.com"},
        {"\texample.com", {"example.com"}, true, std::nullopt},
        {"Example.com", {"example.com"}, true, "Example.com"},
        {"   \t", {}, false, std::nullopt},
        {"", {}, false, std::nullopt},
        {"example.com\n", {"example.com"}, true, "example.com\n"},  // line breaks are not trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draft);
        EXPECT_EQ(IgnoreListRules::canAdd(c.draft), c.canAdd);
        EXPECT_EQ(IgnoreListRules::acceptedDraft(c.draft, c.values), c.accepted);
    }
    EXPECT_EQ(IgnoreListRules::countText(0), "none");
    EXPECT_EQ(IgnoreListRules::countText(1), "1");
    EXPECT_EQ(IgnoreListRules::countText(12), "12");
}

TEST(IgnoreListRulesTest, AChosenFolderIsStoredByItsRealPath) {
    testing::TemporaryDirectory folder;
    std::filesystem::create_directories(folder.path() / "real" / "inner");
    std::filesystem::create_directory_symlink(folder.path() / "real", folder.path() / "link");
    const std::string real = std::filesystem::canonical(folder.path() / "real" / "inner").string();
    EXPECT_EQ(IgnoreListRules::storedFolder(folder.path() / "link" / "inner"), real);
    EXPECT_EQ(IgnoreListRules::storedFolder(folder.path() / "real" / "inner"), real);
    EXPECT_EQ(IgnoreListRules::storedFolder(folder.path() / "gone"), (folder.path() / "gone").string())
        << "the chosen path when it cannot be resolved";
}

}  // namespace
}  // namespace morrowlake

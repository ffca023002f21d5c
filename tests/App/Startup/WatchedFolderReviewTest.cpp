#include "App/Startup/WatchedFolderReview.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "App/Shell/ServiceThreads.hpp"
#include "App/Startup/Permissions.hpp"
#include "Platform/Linux/Inotify/InotifyBudget.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/FakeFolderChooser.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using platform::inotify::InotifyBudget;

const std::string askedToWatch = " Watch it anyway?";

TEST(WatchedFolderReviewTest, ASystemRootOrMoreThanAQuarterOfTheLimitIsSaid) {
    const fs::path home = "/home/ada";
    const std::string watches = " of your 8192 inotify watches (fs.inotify.max_user_watches)";
    struct Case {
        const char* name;
        fs::path folder;
        std::size_t folders;
        bool stopped;
        std::optional<std::size_t> limit;
        std::optional<std::string> said;
    } cases[] = {
        {"a small project", "/home/ada/src/app", 40, false, 8192, std::nullopt},
        {"exactly a quarter", "/home/ada/src", 2048, false, 8192, std::nullopt},
        {"past a quarter", "/home/ada/src", 2049, false, 8192,
         "Watching \u201c~/src\u201d takes 2049" + watches +
             ", more than a quarter of them: other programs and your other watched folders may run short." + askedToWatch},
        {"the count stopped at the bound", "/home/ada", 2049, true, 8192,
         "Watching \u201c~\u201d takes more than 2048" + watches +
             ", more than a quarter of them: other programs and your other watched folders may run short." + askedToWatch},
        {"an unknown limit is the old default", "/data/photos", 3000, false, std::nullopt,
         "Watching \u201c/data/photos\u201d takes 3000" + watches +
             ", more than a quarter of them: other programs and your other watched folders may run short." + askedToWatch},
        {"the root, however few", "/", 12, false, 8192,
         "\u201c/\u201d is a system folder: watching it follows file changes all over the system and takes 12" +
             watches + ", which every program you run shares." + askedToWatch},
        {"a system folder with a trailing slash", "/usr/", 2049, true, 8192,
         "\u201c/usr\u201d is a system folder: watching it follows file changes all over the system and takes more "
         "than 2048" +
             watches + ", which every program you run shares." + askedToWatch},
        {"below a system folder is not one", "/usr/local/src/app", 10, false, 8192, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WatchedFolderReview::warning(c.folder, c.folders, c.stopped, c.limit, home), c.said) << c.name;
    }
    EXPECT_EQ(WatchedFolderReview::bound(65536), 16384u);
    EXPECT_EQ(WatchedFolderReview::bound(std::nullopt), 2048u);
}

TEST(WatchedFolderReviewTest, ACostlyPickIsKeptOnlyWhenThePersonSaysSo) {
    testing::qtApplication();
    testing::TemporaryDirectory folder;
    const fs::path small = folder / "small";
    const fs::path large = folder / "large";
    fs::create_directories(small);
    for (int index = 0; index < 6; ++index) fs::create_directories(large / std::to_string(index));
    // A limit of 16 watches: a quarter is 4 folders, and "large" holds 7.
    auto reviewer = [home = folder.path()](const fs::path& picked) {
        const InotifyBudget::FolderCount count = InotifyBudget::countFolders(picked.string(), WatchedFolderReview::bound(16));
        return WatchedFolderReview::warning(picked, count.folders, count.stopped, 16, home);
    };
    auto panel = std::make_shared<testing::FakeFolderChooser>();
    panel->answer = {large, small};
    Permissions::setFolderChooser(panel);
    ServiceThreads threads(1, 1);

    EXPECT_EQ(testing::value(WatchedFolderReview::choose(threads.blocking(), reviewer)), std::vector<fs::path>{small});
    ASSERT_EQ(panel->asked.size(), 1u);
    EXPECT_EQ(panel->asked[0].first, large);
    EXPECT_NE(panel->asked[0].second.find("takes more than 4 of your 16 inotify watches"), std::string::npos)
        << panel->asked[0].second;

    panel->confirms = true;
    EXPECT_EQ(testing::value(WatchedFolderReview::choose(threads.blocking(), reviewer)),
              (std::vector<fs::path>{large, small}));

    // Without a chooser to ask, nothing costly is added unasked.
    panel->confirms = true;
    Permissions::setFolderChooser(nullptr);
    EXPECT_FALSE(Permissions::confirmWatching(large, "costly"));
}

}  // namespace
}  // namespace morrowlake

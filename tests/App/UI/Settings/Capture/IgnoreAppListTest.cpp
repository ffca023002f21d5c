#include "App/UI/Settings/Capture/IgnoreAppList.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <asio/thread_pool.hpp>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Settings/Capture/IgnoreRow.hpp"
#include "Platform/Linux/Desktop/DesktopEntries.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

class FakeChooser final : public InstalledAppsChooser {
public:
    std::vector<std::string> apps;
    std::vector<std::filesystem::path> folders;
    std::vector<std::string> choose() override { return apps; }
    std::vector<std::filesystem::path> chooseIgnoredFolders() override { return folders; }
};

// The apps editor over desktop entries in a temporary folder and a display whose windows the
// test sets; the display is read on a pool of its own, as in the application.
class IgnoreAppListTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        std::filesystem::create_directories(data.path() / "applications");
        std::ofstream(data.path() / "applications" / "org.gnome.Terminal.desktop")
            << "[Desktop Entry]\nName=Terminal\nIcon=utilities-terminal\n";
    }
    void TearDown() override {
        letPass(1 << 20);
        list.reset();
        pool.join();
        WidgetTest::TearDown();
    }

    void make(std::vector<std::string> values) {
        auto entries = std::make_shared<const platform::desktop::DesktopEntries>(
            std::vector<std::filesystem::path>{data.path()});
        auto apps = std::make_shared<const InstalledApps>(entries, [this] {
            std::unique_lock lock(mutex);
            ++reads;
            opened.wait(lock, [this] { return passes > 0; });
            --passes;
            return windows;
        });
        list = std::make_unique<IgnoreAppList>(
            std::move(values), std::vector<std::string>{"org.example.Builtin"},
            [this](const std::vector<std::string>& identifiers) { added.push_back(identifiers); },
            [this](const std::string& identifier) { removed.push_back(identifier); },
            IgnoreAppList::Services{apps, chooser, pool.get_executor()});
        list->resize(420, 400);
        list->show();
        testing::processWidgetEvents();
    }
    std::vector<std::string> runningNames() const {
        std::vector<std::string> names;
        for (const InstalledApp& app : list->running()) names.push_back(app.name);
        return names;
    }
    std::vector<std::string> menuItems() const {
        std::vector<std::string> items;
        for (QAction* action : list->runningMenu()->actions()) items.push_back(action->text().toStdString());
        return items;
    }
    // Waits for the read the last change started to reach the menu (the display is read
    // before the answer comes back to the main thread).
    void awaitRead(int expectedReads, const std::vector<std::string>& names) {
        testing::turnUntil([&] { return reads.load() >= expectedReads && runningNames() == names; });
        testing::processWidgetEvents();
        EXPECT_EQ(reads.load(), expectedReads);
        EXPECT_EQ(runningNames(), names);
    }

    testing::TemporaryDirectory data;
    asio::thread_pool pool{1};
    // A read of the display hangs, as with a stuck display server, until the test lets it pass.
    void closeGate() {
        std::lock_guard lock(mutex);
        passes = 0;
    }
    void letPass(int reads) {
        {
            std::lock_guard lock(mutex);
            passes += reads;
        }
        opened.notify_all();
    }

    std::mutex mutex;
    std::condition_variable opened;
    int passes = 1 << 20;
    std::vector<DeviceApp> windows;
    std::atomic<int> reads{0};
    std::shared_ptr<FakeChooser> chooser = std::make_shared<FakeChooser>();
    std::unique_ptr<IgnoreAppList> list;
    std::vector<std::vector<std::string>> added;
    std::vector<std::string> removed;
};

TEST_F(IgnoreAppListTest, TheRunningMenuFollowsTheListWhileTheGroupIsOpen) {
    windows = {{"org.gnome.Terminal", "Terminal"}, {"com.morrowlake.app", "Morrowlake"}, {"org.example.Chat", "Chat"},
               {"firefox", "Firefox"}, {"Firefox", "Firefox twice"}};
    make({"ORG.EXAMPLE.CHAT"});
    EXPECT_EQ(menuItems(), std::vector<std::string>{"Nothing else is running"});
    EXPECT_EQ(reads, 0) << "nothing is read while the group is closed";

    list->disclosure()->toggle()->click();
    // Not this app, not a listed one whatever its case, each once.
    awaitRead(1, {"Firefox", "Terminal"});
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"Firefox", "Terminal"}));

    list->runningMenu()->actions()[0]->trigger();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], std::vector<std::string>{"firefox"});

    // The owner saved it: it leaves the menu. Then the chat app is removed: it comes back.
    list->setValues({"ORG.EXAMPLE.CHAT", "firefox"});
    awaitRead(2, {"Terminal"});
    list->setValues({"firefox"});
    awaitRead(3, {"Chat", "Terminal"});

    // Closed, it keeps the last list and reads nothing; opening reads again.
    list->disclosure()->toggle()->click();
    list->setValues({});
    testing::processWidgetEvents();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(runningNames(), (std::vector<std::string>{"Chat", "Terminal"}));
    list->disclosure()->toggle()->click();
    awaitRead(4, {"Chat", "Firefox", "Terminal"});
}

TEST_F(IgnoreAppListTest, AHungDisplayLeavesTheWindowAnsweringAndAnOvertakenAnswerIsDropped) {
    windows = {{"org.gnome.Terminal", "Terminal"}, {"firefox", "Firefox"}};
    make({});
    closeGate();
    list->disclosure()->toggle()->click();
    testing::turnUntil([&] { return reads.load() == 1; });
    list->setValues({"firefox"});
    testing::processWidgetEvents();
    EXPECT_EQ(menuItems(), std::vector<std::string>{"Nothing else is running"}) << "the window went on meanwhile";

    // The first answer comes back after the second was asked for: it is dropped.
    letPass(1);
    testing::turnUntil([&] { return reads.load() == 2; });
    testing::processWidgetEvents();
    EXPECT_EQ(menuItems(), std::vector<std::string>{"Nothing else is running"});
    letPass(1);
    awaitRead(2, {"Terminal"});
    EXPECT_EQ(menuItems(), std::vector<std::string>{"Terminal"});
}

TEST_F(IgnoreAppListTest, RowsNameTheAppFromItsEntryAndAMissingOneByItsIdentifier) {
    make({"org.gnome.Terminal", "org.example.Gone", "org.example.Builtin"});
    EXPECT_EQ(list->disclosure()->title(), "Apps");
    EXPECT_EQ(list->disclosure()->countLabel()->text(), "3");
    std::vector<IgnoreRow*> rows = list->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->title(), "Terminal");
    EXPECT_EQ(rows[0]->subtitle(), "org.gnome.Terminal");
    EXPECT_EQ(rows[0]->removeButton()->accessibleName(), "Stop ignoring Terminal");
    EXPECT_FALSE(rows[0]->isDefault());
    EXPECT_EQ(rows[1]->title(), "org.example.Gone");
    EXPECT_EQ(rows[1]->subtitle(), "org.example.Gone");
    ASSERT_NE(rows[1]->leading(), nullptr);
    EXPECT_EQ(rows[1]->leading()->accessibleName(), "org.example.Gone is not installed any more");
    EXPECT_TRUE(rows[2]->isDefault());

    rows[1]->removeButton()->click();
    EXPECT_EQ(removed, std::vector<std::string>{"org.example.Gone"});

    // The chooser's answer goes to the owner as it is, an empty one too.
    EXPECT_EQ(list->chooseButton()->text(), QString::fromUtf8("Add app…"));
    list->chooseButton()->click();
    chooser->apps = {"org.gnome.Terminal"};
    list->chooseButton()->click();
    EXPECT_EQ(added, (std::vector<std::vector<std::string>>{{}, {"org.gnome.Terminal"}}));
    EXPECT_EQ(list->runningButton()->accessibleName(), "Always ignore one of the apps running right now");
}

}  // namespace
}  // namespace morrowlake

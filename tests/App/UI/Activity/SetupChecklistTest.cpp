#include "App/UI/Activity/SetupChecklist.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>

#include "App/Features/Activity/SetupChecklistRules.hpp"
#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/Settings/Capture/ClaudeHookModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// The card over capture's status and settings the test sets.
class SetupChecklistTest : public ::testing::Test {
protected:
    SetupChecklistTest() { testing::widgetApplication(); }
    ~SetupChecklistTest() override {
        card.reset();
        testing::drainMainLoop();
    }
    ClaudeHookInstaller installer() const {
        return ClaudeHookInstaller(home.path() / ".claude" / "settings.json", home.path() / "hook.sh", false, home.path());
    }
    void withRoots(bool roots) {
        Settings changed = settings.value();
        changed.roots = roots ? std::vector<std::string>{"~/clients"} : std::vector<std::string>{};
        settings.setValue(changed);
    }
    void windowStatus(std::optional<CollectorStatus::Case> status) {
        CaptureStatusModel::Status changed = capture.value();
        changed.collectors.clear();
        if (status) changed.collectors[CollectorKind::window] = CollectorStatus{*status, {}};
        capture.setValue(changed);
    }
    SetupChecklist& make() {
        card = std::make_unique<SetupChecklist>(capture, settings, navigator, &hook);
        return *card;
    }
    const SetupChecklistItem& item(const std::vector<SetupChecklistItem>& items, const std::string& id) {
        for (const SetupChecklistItem& each : items) {
            if (each.id == id) return each;
        }
        ADD_FAILURE() << id;
        return items.front();
    }

    testing::TemporaryDirectory home;
    CaptureStatusModel capture{{}};
    StoredSettings settings{{}};
    Navigator navigator{MainWindowSection::activity};
    ClaudeHookModel hook{installer()};
    std::unique_ptr<SetupChecklist> card;
};

TEST_F(SetupChecklistTest, EachItemIsDoneByItsOwnStateAndTheCardOnlyWhileOneIsNot) {
    using Status = ClaudeHookStatus;
    struct Case {
        const char* name;
        std::optional<CollectorStatus::Case> window;
        bool roots;
        Status hook;
        bool accessibility, folders, claude, shown;
    };
    const std::vector<Case> cases{
        {"nothing known yet", std::nullopt, true, Status::makeInstalled("/x"), true, true, true, false},
        {"missing permission", CollectorStatus::missingPermission, true, Status::makeInstalled("/x"), false, true, true, true},
        {"running", CollectorStatus::running, true, Status::makeInstalled("/x"), true, true, true, false},
        {"no roots", std::nullopt, false, Status::makeInstalled("/x"), true, false, true, true},
        {"elsewhere", std::nullopt, true, Status::makeInstalledElsewhere("/y"), true, true, true, false},
        {"partially", std::nullopt, true, Status::makeInstalledPartially("/y", {"Stop"}), true, true, true, false},
        {"unreadable", std::nullopt, true, Status{Status::settingsUnreadable, {}, {}, {}}, true, true, false, true},
        {"not installed", std::nullopt, true, Status{}, true, true, false, true},
    };
    SetupChecklist& view = make();
    for (const Case& each : cases) {
        windowStatus(each.window);
        withRoots(each.roots);
        hook.status = each.hook;
        const std::vector<SetupChecklistItem> items = view.items();
        EXPECT_EQ(item(items, "accessibility").isDone, each.accessibility) << each.name;
        EXPECT_EQ(item(items, "folders").isDone, each.folders) << each.name;
        EXPECT_EQ(item(items, "claude").isDone, each.claude) << each.name;
        EXPECT_EQ(view.isIncomplete(), each.shown) << each.name;
        EXPECT_EQ(!view.isHidden(), each.shown) << each.name;
        if (!each.shown) {
            EXPECT_EQ(view.sizeHint(), QSize(0, 0)) << each.name;
        }
    }
}

TEST_F(SetupChecklistTest, TheWindowCaptureItemSaysWhatItNeedsAndOffersNoAllowButton) {
    windowStatus(CollectorStatus::missingPermission);
    SetupChecklist& view = make();
    auto* row = view.findChild<QWidget*>("setup-accessibility");
    ASSERT_TRUE(row);
    QString symbol;
    QStringList texts;
    for (QLabel* label : row->findChildren<QLabel*>()) {
        if (label->objectName() == "setup-symbol") symbol = label->accessibleName();
        texts << label->text();
    }
    EXPECT_EQ(symbol, "Not done");
    EXPECT_TRUE(texts.join(' ').contains("X11 session")) << texts.join('|').toStdString();
    EXPECT_FALSE(view.findChild<QPushButton*>("setup-accessibility-action"));
    // The folders row keeps its button, labelled without the ellipsis.
    auto* choose = view.findChild<QPushButton*>("setup-folders-action");
    ASSERT_TRUE(choose);
    EXPECT_EQ(choose->text(), "Choose\u2026");
    EXPECT_EQ(choose->accessibleName(), "Choose folders to watch: Choose");
    // Its title reads as a heading to a screen reader.
    auto* title = view.findChild<QLabel*>("setup-title");
    ASSERT_TRUE(title);
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(title);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), "Finish setting up");
}

TEST_F(SetupChecklistTest, ChooseLeadsToTheCapturePaneAndNotifiesNobodyWhenAlreadyThere) {
    SetupChecklist& view = make();
    auto* choose = view.findChild<QPushButton*>("setup-folders-action");
    ASSERT_TRUE(choose);
    choose->click();
    EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::capture);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::settings);
    int notified = 0;
    QObject::connect(&navigator, &Navigator::changed, [&notified] { ++notified; });
    SetupChecklistRules::openCapture(navigator);
    EXPECT_EQ(notified, 0);
}

TEST_F(SetupChecklistTest, TheHookIsReadAgainOnEachRefreshOfCaptureButNotOnItsOtherNews) {
    withRoots(false);
    SetupChecklist& view = make();
    view.show();
    testing::processWidgetEvents();
    // Set by hand: only a fresh read brings back the file's real state.
    hook.status = ClaudeHookStatus::makeInstalledElsewhere("/y");
    windowStatus(CollectorStatus::running);
    EXPECT_EQ(hook.status.get().value, ClaudeHookStatus::installedElsewhere);
    capture.noteRefreshed();
    EXPECT_NE(hook.status.get().value, ClaudeHookStatus::installedElsewhere);

    // A card that shows nothing reads nothing.
    withRoots(true);
    hook.status = ClaudeHookStatus::makeInstalled("/x");
    ASSERT_TRUE(view.isHidden());
    hook.status = ClaudeHookStatus::makeInstalledElsewhere("/y");
    ASSERT_TRUE(view.isHidden());
    capture.noteRefreshed();
    EXPECT_EQ(hook.status.get().value, ClaudeHookStatus::installedElsewhere);
}

}  // namespace
}  // namespace morrowlake

#include "App/UI/MainWindow/SidebarFooter.hpp"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Startup/Permissions.hpp"
#include "App/UI/Design/SidebarFooterLabelStyle.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// The footer over a capture status, settings and navigator the test sets, started and ready;
// a plain widget stands in for the agent-access switch, which the footer only places.
class SidebarFooterTest : public testing::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        setStatus(true, CaptureSummary::collecting, {});
        footer = std::make_unique<SidebarFooter>(capture, settings, navigator, new QWidget);
        footer->resize(280, 400);
        footer->show();
        settle();
    }
    void TearDown() override {
        AccessibilityRequest::shared().hasPrompted = false;
        footer.reset();
        testing::drainMainLoop();
        WidgetTest::TearDown();
    }
    void setStatus(bool ready, CaptureSummary summary, std::map<CollectorKind, CollectorStatus> statuses) {
        CaptureStatusModel::Status status;
        status.ready = ready;
        status.summary = summary;
        status.collectors = std::move(statuses);
        capture.setValue(status);
    }
    void setCollectorStatuses(std::map<CollectorKind, CollectorStatus> statuses) {
        setStatus(capture.value().ready, capture.value().summary, std::move(statuses));
    }
    void settle() {
        testing::drainMainLoop();
        testing::processWidgetEvents();
    }
    void setWiFiTracking(bool on) {
        Settings changed = settings.value();
        changed.wifiTrackingEnabled = on;
        settings.setValue(changed);
    }
    // Which permission rows show, in the order Accessibility, Wi-Fi, file access.
    std::vector<bool> permissionRows() const {
        return {footer->accessibilityRow()->isVisible(), footer->wifiRow()->isVisible(),
                footer->fileAccessRow()->isVisible()};
    }

    CaptureStatusModel capture{{}};
    StoredSettings settings{{}};
    Navigator navigator{MainWindowSection::activity};
    std::unique_ptr<SidebarFooter> footer;
};

TEST_F(SidebarFooterTest, APermissionRowShowsOnlyForItsCollectorsMissingPermission) {
    setWiFiTracking(true);
    struct Status {
        const char* name;
        std::optional<CollectorStatus> status;
    };
    const std::vector<Status> statuses = {
        {"missing", std::nullopt},
        {"running", CollectorStatus::makeRunning()},
        {"error", CollectorStatus::makeError("denied")},
        {"notice", CollectorStatus::makeNotice("slow")},
        {"stopped", CollectorStatus::makeStopped()},
        {"disabled", CollectorStatus::makeDisabled()},
        {"missingPermission", CollectorStatus::makeMissingPermission("Full Disk Access")},
    };
    const std::vector<CollectorKind> kinds = {CollectorKind::window, CollectorKind::wifi, CollectorKind::file};
    for (const Status& row : statuses) {
        for (size_t index = 0; index < kinds.size(); ++index) {
            SCOPED_TRACE(std::string(row.name) + " for " + std::string(kinds[index].rawValue()));
            std::map<CollectorKind, CollectorStatus> map;
            if (row.status) map.emplace(kinds[index], *row.status);
            // The other kinds run, so only this one can ask.
            for (CollectorKind other : kinds)
                if (other != kinds[index]) map.emplace(other, CollectorStatus::makeRunning());
            setCollectorStatuses(map);
            settle();
            std::vector<bool> expected(3, false);
            expected[index] = row.status && row.status->value == CollectorStatus::missingPermission;
            EXPECT_EQ(permissionRows(), expected);
        }
    }
}

TEST_F(SidebarFooterTest, TheWiFiRowNeedsTrackingOnAndTheFileRowAText) {
    setCollectorStatuses({{CollectorKind::wifi, CollectorStatus::makeMissingPermission("Location")},
                                 {CollectorKind::file, CollectorStatus::makeMissingPermission("")}});
    settle();
    EXPECT_EQ(permissionRows(), (std::vector<bool>{false, false, false}));

    setWiFiTracking(true);
    setCollectorStatuses({{CollectorKind::wifi, CollectorStatus::makeMissingPermission("Location")},
                                 {CollectorKind::file, CollectorStatus::makeMissingPermission("access to ~/Projects")}});
    settle();
    EXPECT_EQ(permissionRows(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(footer->wifiRow()->text(), "Allow Wi-Fi names");
    EXPECT_EQ(footer->wifiRow()->label()->symbol(), "wifi.exclamationmark");
    EXPECT_EQ(footer->fileAccessRow()->text(), "Files need access to ~/Projects");
    EXPECT_EQ(footer->fileAccessRow()->label()->title(), "Files need access to ~/Projects");
    EXPECT_EQ(footer->fileAccessRow()->label()->symbol(), "folder.badge.questionmark");
}

TEST_F(SidebarFooterTest, TheRowsKeepTheirOrder) {
    setWiFiTracking(true);
    setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")},
                                 {CollectorKind::wifi, CollectorStatus::makeMissingPermission("Location")},
                                 {CollectorKind::file, CollectorStatus::makeMissingPermission("Full Disk Access")}});
    settle();
    EXPECT_EQ(permissionRows(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(footer->accessibilityRow()->text(), "Why apps & websites are missing");
    EXPECT_EQ(footer->accessibilityRow()->label()->symbol(), "macwindow.badge.plus");
    const std::vector<QWidget*> order = {footer->statusRow(), footer->accessibilityRow(), footer->wifiRow(),
                                         footer->fileAccessRow(), footer->quickSwitch(), footer->sectionButton()};
    for (size_t index = 1; index < order.size(); ++index)
        EXPECT_GT(order[index]->geometry().top(), order[index - 1]->geometry().bottom()) << index;
}

TEST_F(SidebarFooterTest, TheWindowCaptureRowOpensTheCapturePaneAtItsExplanation) {
    setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")}});
    settle();
    SidebarFooterButton* row = footer->accessibilityRow();
    ASSERT_TRUE(row->isVisible());
    EXPECT_EQ(row->toolTip(), QString::fromUtf8("Opens Settings \u203a Capture, which says what window capture needs here"));
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        navigator.section = MainWindowSection::activity;
        navigator.settingsPane = SettingsPane::general;
        navigator.settingsAnchor = std::nullopt;
        QTest::mouseClick(row, Qt::LeftButton);
        settle();
        EXPECT_EQ(navigator.section.get(), MainWindowSection::settings);
        EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::capture);
        EXPECT_EQ(navigator.settingsAnchor.get(), std::optional<std::string>(windowCaptureAnchor));
    }
    EXPECT_FALSE(AccessibilityRequest::shared().hasPrompted) << "nothing is asked of the system";
    EXPECT_TRUE(row->isVisible()) << "the row stays until the status changes";
}

TEST_F(SidebarFooterTest, TheStatusRowFollowsTheStartAndOnlyWorksOnceReady) {
    struct Case {
        const char* name;
        bool ready;
        CaptureSummary summary;
        const char* title;
        const char* symbol;
        bool enabled;
    };
    for (const Case& c : {Case{"idle", false, CaptureSummary::starting, "Starting\u2026", "clock", false},
                          Case{"failed", false, CaptureSummary::stopped, "Capture stopped", "stop.circle", false},
                          Case{"ready", true, CaptureSummary::collecting, nullptr, nullptr, true}}) {
        SCOPED_TRACE(c.name);
        setStatus(c.ready, c.summary, {});
        settle();
        SidebarFooterButton* status = footer->statusRow();
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(status->isEnabled(), c.enabled);
        EXPECT_EQ(footer->quickSwitch()->isEnabled(), c.enabled);
        EXPECT_EQ(status->objectName(), "capture-status");
        const CaptureSummary summary = c.summary;
        EXPECT_EQ(status->toolTip().toStdString(), summary.detail());
        EXPECT_EQ(status->accessibleDescription().toStdString(), summary.detail());
        if (c.title) {
            EXPECT_EQ(status->text().toStdString(), c.title);
            EXPECT_EQ(status->label()->symbol(), c.symbol);
        }
        // The section button always works.
        const MainWindowSection before = navigator.section;
        QTest::mouseClick(footer->sectionButton(), Qt::LeftButton);
        EXPECT_NE(navigator.section.get(), before);
        navigator.section = MainWindowSection::activity;
    }
}

TEST_F(SidebarFooterTest, TheSectionButtonNamesTheOtherSection) {
    struct Case {
        MainWindowSection section;
        const char* title;
        const char* symbol;
        const char* id;
        MainWindowSection afterPress;
    };
    for (const Case& c : {Case{MainWindowSection::activity, "Settings", "gearshape", "nav-settings", MainWindowSection::settings},
                          Case{MainWindowSection::settings, "Back to activity", "arrow.left", "nav-activity",
                               MainWindowSection::activity}}) {
        SCOPED_TRACE(c.title);
        navigator.section = c.section;
        settle();
        SidebarFooterButton* section = footer->sectionButton();
        EXPECT_EQ(section->text(), c.title);
        EXPECT_EQ(section->label()->symbol(), c.symbol);
        EXPECT_EQ(section->objectName(), c.id);
        QTest::mouseClick(section, Qt::LeftButton);
        EXPECT_EQ(navigator.section.get(), c.afterPress);
    }
}

TEST_F(SidebarFooterTest, TheStatusAndFileRowsOpenCaptureAndChangeNothingWhenThere) {
    setCollectorStatuses({{CollectorKind::file, CollectorStatus::makeMissingPermission("Full Disk Access")}});
    settle();
    QTest::mouseClick(footer->statusRow(), Qt::LeftButton);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::settings);
    EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::capture);

    std::vector<Navigator::Field> changes;
    QObject::connect(&navigator, &Navigator::changed, footer.get(),
                     [&changes](Navigator::Field field) { changes.push_back(field); });
    QTest::mouseClick(footer->statusRow(), Qt::LeftButton);
    QTest::mouseClick(footer->fileAccessRow(), Qt::LeftButton);
    EXPECT_TRUE(changes.empty()) << "already on the Capture pane";

    navigator.section = MainWindowSection::activity;
    navigator.settingsPane = SettingsPane::general;
    changes.clear();
    QTest::mouseClick(footer->fileAccessRow(), Qt::LeftButton);
    EXPECT_EQ(changes, (std::vector<Navigator::Field>{Navigator::Field::settingsPane, Navigator::Field::section}));
}

}  // namespace
}  // namespace morrowlake

#include "App/Features/Activity/AttentionOverview.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "App/Features/MainWindow/Navigator.hpp"
#include "App/Shell/MainWindowOpener.hpp"
#include "Core/Presentation/ActivityDetails.hpp"
#include "Support/QtMainLoop.hpp"

namespace morrowlake {
namespace {

AttentionSummary recorded(std::vector<AttentionSummary::Entry> apps, std::vector<AttentionSummary::Entry> sites) {
    AttentionSummary summary;
    summary.apps = std::move(apps);
    summary.sites = std::move(sites);
    summary.recordedSeconds = 3900;
    return summary;
}

const char* const recordedYet =
    "No app or website activity recorded yet. Focused windows are sampled while you are active; browser URLs depend "
    "on what the app exposes.";
const char* const retainedForPeriod =
    "No app or website activity was retained for this period. Enabling capture now cannot fill past gaps.";

TEST(AttentionOverviewTest, TheNoticeTheBodyAndTheEmptyRowFollowTodayThePauseAndTheWindowCollector) {
    struct Case {
        const char* name;
        AttentionSummary summary;
        std::optional<CollectorStatus> window;
        bool paused;
        bool includesToday;
        std::optional<std::string> noticeTitle;
        std::optional<std::string> noticeButton;  // as shown; none when the button is hidden
        AttentionOverview::Body body;
        std::string emptyMessage;
        bool captureSettings;
    };
    const Case cases[] = {
        {"today, paused, nothing recorded", {}, CollectorStatus::makeRunning(), true, true, "Capture is paused",
         "Resume", AttentionOverview::Body::nothing, recordedYet, true},
        {"today, paused, some attention", recorded({{"Terminal", 3900, 1}}, {}), std::nullopt, true, true,
         "Capture is paused", "Resume", AttentionOverview::Body::rankings, recordedYet, true},
        {"today, paused and a missing permission", {}, CollectorStatus::makeMissingPermission("Accessibility"), true,
         true, "Capture is paused", "Resume", AttentionOverview::Body::nothing,
         "App & website capture is needs X11 window access. Check Capture settings to see what is available.", true},
        {"today, a missing permission, nothing recorded", {}, CollectorStatus::makeMissingPermission("Accessibility"),
         false, true, "App & website capture needs X11 window access", std::nullopt, AttentionOverview::Body::nothing,
         "App & website capture is needs X11 window access. Check Capture settings to see what is available.", true},
        {"a past period while paused", {}, CollectorStatus::makeMissingPermission("Accessibility"), true, false,
         std::nullopt, std::nullopt, AttentionOverview::Body::emptyRow, retainedForPeriod, false},
        {"today, an error", {}, CollectorStatus::makeError("disk"), false, true, std::nullopt, std::nullopt,
         AttentionOverview::Body::emptyRow,
         "App & website capture is error: disk. Check Capture settings to see what is available.", true},
        {"today, stopped", {}, CollectorStatus::makeStopped(), false, true, std::nullopt, std::nullopt,
         AttentionOverview::Body::emptyRow,
         "App & website capture is stopped. Check Capture settings to see what is available.", true},
        {"today, running", {}, CollectorStatus::makeRunning(), false, true, std::nullopt, std::nullopt,
         AttentionOverview::Body::emptyRow, recordedYet, true},
        {"today, a notice counts as running", {}, CollectorStatus::makeNotice("Wayland session"), false, true,
         std::nullopt, std::nullopt, AttentionOverview::Body::emptyRow, recordedYet, true},
        {"today, no status yet", {}, std::nullopt, false, true, std::nullopt, std::nullopt,
         AttentionOverview::Body::emptyRow, recordedYet, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AttentionOverview overview{c.summary, c.window, c.paused, c.includesToday, "Last 7 days"};
        const std::optional<AttentionOverview::Notice> notice = overview.captureNotice();
        EXPECT_EQ(notice.has_value(), c.noticeTitle.has_value());
        if (notice && c.noticeTitle) {
            EXPECT_EQ(notice->title, *c.noticeTitle);
            EXPECT_EQ(notice->showsButton, c.noticeButton.has_value());
            if (c.noticeButton) {
                EXPECT_EQ(notice->button, *c.noticeButton);
            }
        }
        EXPECT_EQ(overview.body(), c.body);
        EXPECT_EQ(overview.emptyMessage(), c.emptyMessage);
        EXPECT_EQ(overview.showsCaptureSettings(), c.captureSettings);
    }
}

TEST(AttentionOverviewTest, TheNoticesSayWhatToDoInThisSystemsWords) {
    const AttentionOverview paused{{}, std::nullopt, true, true, "Today"};
    EXPECT_EQ(paused.captureNotice(),
              (AttentionOverview::Notice{"Capture is paused", "Resume capture to record where your attention goes.",
                                         "Resume", "Resume activity capture", AttentionOverview::Notice::Action::resume,
                                         true}));
    const AttentionOverview missing{{}, CollectorStatus::makeMissingPermission("Accessibility"), false, true, "Today"};
    const AttentionOverview::Notice notice = *missing.captureNotice();
    EXPECT_NE(notice.detail.find("X11 session"), std::string::npos) << notice.detail;
    EXPECT_EQ(notice.action, AttentionOverview::Notice::Action::requestAccessibility);
    // Nothing here can be granted from a button: an X11 session gives the access or nothing does.
    EXPECT_FALSE(notice.showsButton);
    for (const std::string& text : {notice.title, notice.detail}) {
        EXPECT_EQ(text.find("System Settings"), std::string::npos) << text;
        EXPECT_EQ(text.find("Accessibility"), std::string::npos) << text;
    }
}

TEST(AttentionOverviewTest, RankingsListEveryEntryWithItsShareAndSayWhenAListIsEmpty) {
    AttentionSummary summary =
        recorded({}, {{"github.com", 2700, 0.6923}, {"<b>docs</b>.example.org", 45, 0.0115}});
    const AttentionOverview overview{summary, CollectorStatus::makeRunning(), false, true, "Last 7 days"};

    const AttentionOverview::Ranking apps = overview.appRanking();
    EXPECT_EQ(apps.title, "Top apps");
    EXPECT_TRUE(apps.rows.empty());
    EXPECT_EQ(apps.empty, "App names are hidden or folded into Other in this record.");
    EXPECT_FALSE(apps.isWebsite);

    const AttentionOverview::Ranking sites = overview.siteRanking();
    EXPECT_EQ(sites.title, "Websites");
    EXPECT_TRUE(sites.isWebsite);
    ASSERT_EQ(sites.rows.size(), 2u);
    EXPECT_EQ(sites.rows[0].name, "github.com");
    EXPECT_EQ(sites.rows[0].value, "45 m \u00B7 69%");
    EXPECT_DOUBLE_EQ(sites.rows[0].fraction, 0.6923);
    EXPECT_EQ(sites.rows[0].helpText, ActivityDetails::attention(summary.sites[0], "Last 7 days", true));
    // An outside name is kept as it is; the view shows it as plain text.
    EXPECT_EQ(sites.rows[1].name, "<b>docs</b>.example.org");
    EXPECT_EQ(sites.rows[1].value, "45 s \u00B7 1%");

    EXPECT_EQ(overview.recordedText(), "1 h 5 m recorded");
    EXPECT_EQ(overview.recordedHoverText(),
              "Last 7 days\nRecorded attention: 1 h 5 m 0 s\nWebsite time is included in app time.");
    EXPECT_FALSE((AttentionOverview{{}, std::nullopt, false, true, "Today"}.recordedText()));
}

TEST(AttentionOverviewTest, TheCoverageNoteAddsHiddenTimeBeforeFoldedTime) {
    const std::string first =
        "From retained places. Website time is included in app time; percentages use recorded attention.";
    AttentionSummary summary = recorded({{"Terminal", 3900, 1}}, {});
    EXPECT_EQ((AttentionOverview{summary, std::nullopt, false, true, "Today"}.coverageNote()), first);
    summary.hiddenSeconds = 600;
    summary.unnamedSeconds = 45;
    EXPECT_EQ((AttentionOverview{summary, std::nullopt, false, true, "Today"}.coverageNote()),
              first + " 10 m hidden by privacy rules. 45 s folded into Other.");
    summary.hiddenSeconds = 0;
    EXPECT_EQ((AttentionOverview{summary, std::nullopt, false, true, "Today"}.coverageNote()),
              first + " 45 s folded into Other.");
}

class AttentionOverviewSettingsTest : public ::testing::Test {
protected:
    AttentionOverviewSettingsTest() {
        testing::qtApplication();
        MainWindowOpener::resetForTesting();
    }
    ~AttentionOverviewSettingsTest() override { MainWindowOpener::resetForTesting(); }
};

TEST_F(AttentionOverviewSettingsTest, CaptureSettingsChoosesTheCapturePaneThenOpensAndActivatesTheWindow) {
    Navigator navigator(MainWindowSection::activity);
    std::vector<std::string> steps;
    QObject::connect(&navigator, &Navigator::changed, [&](Navigator::Field field) {
        if (field == Navigator::Field::settingsPane) steps.push_back("pane");
    });
    // Without the hook only the pane changes.
    AttentionOverview::openCaptureSettings(navigator);
    EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::capture);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::activity);
    EXPECT_EQ(steps, (std::vector<std::string>{"pane"}));

    MainWindowOpener::settingsOpener = [&] {
        steps.push_back("open settings");
        navigator.section = MainWindowSection::settings;
    };
    MainWindowOpener::activateApplication = [&] { steps.push_back("activate"); };
    navigator.settingsPane = SettingsPane::general;
    steps.clear();
    AttentionOverview::openCaptureSettings(navigator);
    EXPECT_EQ(navigator.settingsPane.get(), SettingsPane::capture);
    EXPECT_EQ(navigator.section.get(), MainWindowSection::settings);
    EXPECT_EQ(steps, (std::vector<std::string>{"pane", "open settings", "activate"}));

    // The pane already chosen is not written again.
    steps.clear();
    AttentionOverview::openCaptureSettings(navigator);
    EXPECT_EQ(steps, (std::vector<std::string>{"open settings", "activate"}));
}

}  // namespace
}  // namespace morrowlake

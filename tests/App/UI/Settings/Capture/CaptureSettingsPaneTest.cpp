// The Capture pane over a started application model whose settings store writes a real
// settings.json in a temporary data folder, with recording collectors, a fake folder panel over
// real folders and the Claude Code settings of a temporary home; or, where a test starts no
// model, over a capture status and settings the test sets, whose operations are recorded.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Capture/CaptureWiring.hpp"
#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/MainWindow/SidebarFooterRows.hpp"
#include "App/Features/Settings/Capture/ClaudeHookModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Startup/Permissions.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/Onboarding/ClaudeHookDiffSheet.hpp"
#include "App/UI/Settings/Capture/CaptureSettingsPane.hpp"
#include "App/UI/Settings/Capture/CaptureSettingsSections.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include <nlohmann/json.hpp>

#include "Platform/Linux/GNOME/GnomeShellExtensionInstaller.hpp"
#include "Support/AppModelFixture.hpp"
#include "Support/FakeFolderChooser.hpp"
#include "Support/FakeGnomeShellExtension.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/GoldenImage.hpp"
#include "Support/QtMainLoop.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::run;
using testing::value;
using Section = CapturePaneRules::CaptureSection;

using testing::FakeFolderChooser;

MainTask<void> recordedCaptureStep(std::shared_ptr<std::vector<std::string>> calls, std::string call) {
    calls->push_back(std::move(call));
    co_return;
}

// A save the test answers: an accepted one changes the settings, a refused one nothing.
MainTask<bool> answeredSave(std::shared_ptr<std::vector<std::string>> calls, StoredSettings* settings, bool accepts,
                            std::function<void(Settings&)> change) {
    calls->push_back(accepts ? "save" : "refused save");
    if (!accepts) co_return false;
    Settings changed = settings->value();
    change(changed);
    settings->setValue(changed);
    co_return true;
}

class CaptureSettingsPaneTest : private testing::WidgetApplicationFirst, public testing::AppModelFixture {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        Permissions::setFolderChooser(chooser);
    }
    void TearDown() override {
        pane.reset();
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        Permissions::setFolderChooser(nullptr);
        if (model && model->loadState().value == AppModel::LoadState::ready) run(model->shutdown());
        Appearance::set(Appearance::Choice::light);
    }

    void start(bool servicesEnabled = true) {
        model = makeModel(servicesEnabled);
        run(model->bootstrap());
        ASSERT_EQ(model->loadState(), AppModel::LoadState::makeReady());
    }
    fs::path claudeSettings() const { return folder / "home" / ".claude" / "settings.json"; }
    void writeClaudeSettings(const std::string& text) const {
        fs::create_directories(claudeSettings().parent_path());
        testing::writeFile(claudeSettings(), text);
    }
    std::optional<std::string> claudeText() const {
        if (!fs::exists(claudeSettings())) return std::nullopt;
        return testing::readFile(claudeSettings());
    }
    CaptureSettingsPane::Services services() const {
        CaptureSettingsPane::Services made;
        made.installer = ClaudeHookInstaller(claudeSettings(), folder / "home" / "opt" / "morrowlake" / "morrowlake-claude-hook.sh",
                                             true, folder / "home");
        made.home = (folder / "home").string();
        made.snapshotAnchor = [this] { return anchor; };
        // An X11 session unless a test names GNOME's, and never the person's own extensions.
        made.session = session.value_or(WindowSource::Session{"x11", "", ""});
        made.gnomeExtension = gnomeInstaller ? gnomeInstaller
                                             : std::make_shared<platform::gnome::GnomeShellExtensionInstaller>(
                                                   folder / "home" / "extensions", "unix:path=/nonexistent/morrowlake-no-bus",
                                                   [](const std::vector<std::string>&, std::string*) { return -1; });
        return made;
    }
    CaptureStatusModel::Operations recording() {
        CaptureStatusModel::Operations operations;
        auto calls = this->calls;
        operations.start = [calls] { return recordedCaptureStep(calls, "start"); };
        operations.refresh = [calls] { return recordedCaptureStep(calls, "refresh"); };
        operations.relaunch = [calls] { calls->push_back("relaunch"); };
        operations.blocking = [this] { return threads->blocking(); };
        return operations;
    }
    StoredSettings::Saves answered() {
        StoredSettings::Saves saves;
        saves.andRestart = [this](std::function<void(Settings&)> change) {
            return answeredSave(calls, &settings, acceptsSaves, std::move(change));
        };
        return saves;
    }
    void setCollectorStatuses(std::map<CollectorKind, CollectorStatus> statuses) {
        CaptureStatusModel::Status status = capture.value();
        status.collectors = std::move(statuses);
        capture.setValue(status);
    }
    // Over the started model when there is one, else over the test's status and settings.
    CaptureSettingsPane& showPane(QSize size = {720, 900}) {
        if (model)
            pane = std::make_unique<CaptureSettingsPane>(model->captureStatus(), model->storedSettings(),
                                                         model->navigator, services());
        else
            pane = std::make_unique<CaptureSettingsPane>(capture, settings, navigator, services());
        pane->resize(size);
        pane->show();
        settle();
        return *pane;
    }
    // Turns the loop until the tasks the controls started have ended.
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::processWidgetEvents();
    }
    void click(QPushButton* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    int fileCollectorStarts() {
        std::vector<std::string> calls = captureCalls->take();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& call) {
            return call.rfind("file#", 0) == 0 && call.ends_with(".start");
        }));
    }
    static std::vector<std::string> texts(const std::vector<WatchedFolderRow*>& rows) {
        std::vector<std::string> shown;
        for (WatchedFolderRow* row : rows) shown.push_back(row->path()->text().toStdString());
        return shown;
    }

    std::shared_ptr<FakeFolderChooser> chooser = std::make_shared<FakeFolderChooser>();
    std::optional<std::string> anchor;
    std::optional<WindowSource::Session> session;
    std::shared_ptr<platform::gnome::GnomeShellExtensionInstaller> gnomeInstaller;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    bool acceptsSaves = true;
    CaptureStatusModel capture{recording()};
    StoredSettings settings{answered()};
    Navigator navigator{MainWindowSection::activity};
    std::unique_ptr<CaptureSettingsPane> pane;
};

TEST_F(CaptureSettingsPaneTest, SectionsComeInTheirOrderWithTheirHeaders) {
    CaptureSettingsPane& shown = showPane();
    std::vector<std::string> headers;
    for (QWidget* section : shown.sections())
        if (auto* titled = qobject_cast<SettingsSection*>(section)) headers.push_back(titled->header()->text().toStdString());
    EXPECT_EQ(headers, (std::vector<std::string>{"Collectors", "Window titles on this display", "GNOME Shell extension",
                                                 "Wi-Fi context", "VPN context", "Microphone & camera", "Screen & sleep",
                                                 "Local agents", "Watched folders", "Exclude from capture", "Capture"}));
    EXPECT_EQ(shown.taggedSection("power"), shown.sections()[6]);
    EXPECT_EQ(shown.taggedSection("device-usage"), shown.sections()[5]);
    EXPECT_EQ(shown.taggedSection("always-ignore"), shown.sections()[9]);
    EXPECT_FALSE(shown.gnomeExtension()->isVisible()) << "an X11 session";
    EXPECT_EQ(shown.taggedSection("collectors"), nullptr);
}

TEST_F(CaptureSettingsPaneTest, BeforeStartUpTheSectionShowsTheSwitchHeadlineAndFootnoteWithoutRows) {
    acceptsSaves = false;
    showPane();
    EXPECT_EQ(*calls, (std::vector<std::string>{"start", "refresh"}))
        << "showing starts capture's model, then refreshes";
    CollectorsSection* collectors = pane->collectors();
    EXPECT_EQ(collectors->recordSwitch()->objectName(), "capture-enabled");
    EXPECT_EQ(collectors->recordSwitch()->text(), "Record activity");
    EXPECT_EQ(collectors->headline()->text(), "Morrowlake is starting.");
    EXPECT_TRUE(collectors->rows().empty());
    EXPECT_EQ(collectors->permissionsFootnote()->text(),
              "Window titles need an X11 session whose window manager names the active window, a wlroots compositor "
              "such as sway, KDE Plasma, or GNOME with the Morrowlake extension. Wi-Fi names and the other collectors "
              "need no permission.");
    EXPECT_FALSE(pane->recovery()->isVisible());

    // The flip does not stick: the settings refuse the save before start-up.
    const bool before = collectors->recordSwitch()->isChecked();
    collectors->recordSwitch()->click();
    settle();
    EXPECT_EQ(collectors->recordSwitch()->isChecked(), before);
    EXPECT_EQ(calls->back(), "refused save");
    EXPECT_EQ(settings.value().captureEnabled, before);
}

TEST_F(CaptureSettingsPaneTest, UnderWaylandTheWindowRowSaysWhereTitlesComeFrom) {
    CaptureSettingsPane& shown = showPane();
    setCollectorStatuses({
        {CollectorKind::window, CollectorStatus::makeRunning("Window titles from sway")},
        {CollectorKind::session, CollectorStatus::makeRunning()},
    });
    settle();
    CollectorRowView* window = shown.collectors()->row(CollectorKind::window);
    EXPECT_EQ(window->status()->text(), "Window titles from sway");
    EXPECT_TRUE(window->isStatusSecondary());
    EXPECT_FALSE(window->button()->isVisible());
    EXPECT_FALSE(shown.recovery()->isVisible());

    // A desktop without a source: what it lacks, and the recovery.
    setCollectorStatuses({
        {CollectorKind::window, CollectorStatus::makeMissingPermission("the Morrowlake GNOME Shell extension")},
        {CollectorKind::session, CollectorStatus::makeRunning()},
    });
    settle();
    EXPECT_EQ(window->status()->text(), "needs the Morrowlake GNOME Shell extension");
    EXPECT_TRUE(shown.recovery()->isVisible());
}

TEST_F(CaptureSettingsPaneTest, CollectorRowsFollowTheStatusesAndTheWindowRecoveryShowsWhileTitlesAreMissing) {
    CaptureSettingsPane& shown = showPane();
    setCollectorStatuses({
        {CollectorKind::wifi, CollectorStatus::makeMissingPermission("Location Services")},
        {CollectorKind::file, CollectorStatus::makeStopped()},
        {CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")},
        {CollectorKind::session, CollectorStatus::makeRunning()},
    });
    settle();
    CollectorsSection* collectors = shown.collectors();
    std::vector<std::string> titles;
    for (CollectorRowView* row : collectors->rows()) titles.push_back(row->title()->text().toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Session", "Windows", "Files", "Wi-Fi"}));

    CollectorRowView* window = collectors->row(CollectorKind::window);
    EXPECT_EQ(window->status()->text(), "needs X11 window access");
    EXPECT_FALSE(window->button()->isVisible()) << "nothing to grant on this system";
    CollectorRowView* files = collectors->row(CollectorKind::file);
    EXPECT_EQ(files->button()->text(), QString::fromUtf8("Choose folders\u2026"));
    EXPECT_EQ(files->button()->accessibleName(), "Choose folders to restore file access");
    CollectorRowView* wifi = collectors->row(CollectorKind::wifi);
    EXPECT_EQ(wifi->button()->text(), "Grant Location Services");
    EXPECT_EQ(wifi->button()->accessibleName(), "Grant the Location Services permission");
    EXPECT_TRUE(collectors->row(CollectorKind::session)->isStatusSecondary());
    EXPECT_FALSE(files->isStatusSecondary());

    // The file row's button opens the same folder panel as Add folder…
    chooser->answer = {};
    click(files->button());
    EXPECT_EQ(chooser->openings, 1);
    EXPECT_EQ(chooser->lastButton, "Watch");
    EXPECT_EQ(chooser->lastMessage, "Choose folders Morrowlake may watch for file activity.");

    AccessibilityRecoverySection* recovery = shown.recovery();
    EXPECT_TRUE(recovery->isVisible());
    std::vector<std::string> footnotes;
    for (SettingsFootnote* footnote : recovery->findChildren<SettingsFootnote*>()) footnotes.push_back(footnote->text().toStdString());
    EXPECT_EQ(footnotes, (std::vector<std::string>{
                             "Window titles need a desktop that says which window is active: an X11 session whose "
                             "window manager names it, a wlroots compositor such as sway, KDE Plasma, or GNOME with "
                             "the Morrowlake extension. XWayland's windows alone do not count.",
                             "Log in to an X11 session, or to sway, Hyprland, labwc or KDE Plasma on Wayland, or "
                             "install the GNOME Shell extension below, then choose Check again. Restart Morrowlake if "
                             "window titles still do not appear."}));
    EXPECT_FALSE(recovery->runningApp()->text().isEmpty());
    EXPECT_EQ(recovery->revealButton()->text(), "Show this app in the file manager");
    calls->clear();
    click(recovery->restartButton());
    click(recovery->checkAgainButton());
    EXPECT_EQ(*calls, (std::vector<std::string>{"relaunch", "refresh"}));

    // With capture off every row says so, in the style its own status gives it.
    Settings off = settings.value();
    off.captureEnabled = false;
    settings.setValue(off);
    settle();
    for (CollectorRowView* row : collectors->rows()) EXPECT_EQ(row->status()->text(), "capture off");
    EXPECT_TRUE(collectors->row(CollectorKind::session)->isStatusSecondary());
    EXPECT_TRUE(wifi->button()->isVisible()) << "the buttons still show by status";

    setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeRunning()}});
    settle();
    EXPECT_FALSE(recovery->isVisible());
    EXPECT_EQ(collectors->rows().size(), 1u);
}

TEST_F(CaptureSettingsPaneTest, TheNavigatorsAnchorScrollsToTheWindowCaptureExplanationOnce) {
    // A display whose window manager names no active window.
    setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")}});
    navigator.settingsAnchor = std::string(windowCaptureAnchor);
    CaptureSettingsPane& shown = showPane({720, 500});
    testing::drainMainLoop();
    testing::processWidgetEvents();
    QWidget* explanation = shown.taggedSection(windowCaptureAnchor);
    ASSERT_EQ(explanation, shown.recovery());
    ASSERT_TRUE(explanation->isVisible());
    EXPECT_EQ(shown.recovery()->header()->text(), "Window titles on this display");
    EXPECT_GT(explanation->y(), 0);
    EXPECT_EQ(shown.verticalScrollBar()->value(), explanation->y()) << "the explanation at the top of the pane";
    EXPECT_EQ(navigator.settingsAnchor.get(), std::nullopt) << "the anchor is spent";

    // Asked again while the pane is open; an anchor of another pane stays for it and scrolls nothing.
    shown.verticalScrollBar()->setValue(0);
    navigator.settingsAnchor = std::string(windowCaptureAnchor);
    testing::drainMainLoop();
    testing::processWidgetEvents();
    EXPECT_EQ(shown.verticalScrollBar()->value(), explanation->y());
    shown.verticalScrollBar()->setValue(0);
    navigator.settingsAnchor = std::string("http");
    testing::drainMainLoop();
    testing::processWidgetEvents();
    EXPECT_EQ(shown.verticalScrollBar()->value(), 0);
    EXPECT_EQ(navigator.settingsAnchor.get(), std::optional<std::string>("http"));
}

TEST_F(CaptureSettingsPaneTest, PausingFromThePaneShowsPausedUntilAndResumeNowAndTheHeadlineFollows) {
    start();
    CaptureSettingsPane& shown = showPane();
    CaptureControlSection* capture = shown.capture();
    EXPECT_EQ(capture->shown(), Section::pauseButtons);
    EXPECT_EQ(capture->pauseHourButton()->accessibleName(), "Pause capture for an hour");
    EXPECT_EQ(capture->pauseTomorrowButton()->accessibleName(), "Pause capture until tomorrow");

    click(capture->pauseHourButton());
    ASSERT_TRUE(model->captureWiring()->isPaused());
    EXPECT_EQ(capture->shown(), Section::paused);
    EXPECT_TRUE(capture->pausedBox()->isVisible());
    EXPECT_FALSE(capture->pauseButtons()->isVisible());
    EXPECT_NE(capture->pausedUntil()->text(), QString::fromUtf8("\u2014")) << "a deadline is known";
    EXPECT_FALSE(capture->pausedUntil()->text().isEmpty());
    EXPECT_EQ(capture->resumeButton()->accessibleName(), "Resume capture now");
    EXPECT_EQ(shown.collectors()->headline()->text(), "New activity is not being recorded until capture resumes.");

    // Capture off wins over the pause.
    ASSERT_TRUE(value(model->updateSettings([](Settings& settings) { settings.captureEnabled = false; })));
    settle();
    EXPECT_EQ(capture->shown(), Section::captureOff);
    EXPECT_EQ(capture->offFootnote()->text(), "Capture is off. Turn on Record activity above to resume recording.");
    EXPECT_FALSE(capture->pausedBox()->isVisible());
    ASSERT_TRUE(value(model->updateSettings([](Settings& settings) { settings.captureEnabled = true; })));
    settle();

    click(capture->resumeButton());
    EXPECT_FALSE(model->captureWiring()->isPaused());
    EXPECT_EQ(capture->shown(), Section::pauseButtons);
    EXPECT_TRUE(capture->pauseButtons()->isVisible());
}

TEST_F(CaptureSettingsPaneTest, WithoutCaptureServicesThePauseButtonsOnlyRefresh) {
    start(false);
    ASSERT_FALSE(model->captureWiring());
    CaptureSettingsPane& shown = showPane();
    const int tick = model->refreshTick();
    click(shown.capture()->pauseHourButton());
    click(shown.capture()->pauseTomorrowButton());
    EXPECT_EQ(model->refreshTick(), tick + 2);
    EXPECT_EQ(shown.capture()->shown(), Section::pauseButtons);
    EXPECT_FALSE(shown.watchedFolders()->noisyFootnote()->isVisible()) << "no wiring, no noisy footnote";
}

TEST_F(CaptureSettingsPaneTest, WatchedFoldersAddRemoveAndRestoreThroughTheFolderPanel) {
    start();
    const fs::path code = folder / "code";
    const fs::path notes = folder / "notes";
    const fs::path papers = folder / "papers";
    for (const fs::path& made : {code, notes, papers}) fs::create_directories(made);
    CaptureSettingsPane& shown = showPane();
    WatchedFoldersSection* folders = shown.watchedFolders();

    EXPECT_TRUE(folders->emptyFootnote()->isVisible());
    EXPECT_EQ(folders->emptyFootnote()->text(), QString::fromUtf8("No folders yet \u2014 file activity is off."));
    EXPECT_TRUE(folders->rows().empty());
    EXPECT_EQ(folders->addButton()->accessibleName(), "Add a folder to watch");
    EXPECT_EQ(folders->restoreFootnote()->text(),
              "To restore access to an existing folder, choose it again. Your watched folders stay selected.");

    chooser->answer = {code};
    click(folders->addButton());
    chooser->answer = {papers, notes};
    click(folders->addButton());
    EXPECT_EQ(texts(folders->rows()), (std::vector<std::string>{code.string(), papers.string(), notes.string()}))
        << "new folders follow in the panel's order";
    EXPECT_FALSE(folders->emptyFootnote()->isVisible());
    EXPECT_EQ(json::parse(testing::readFile(paths.settingsURL()))["roots"],
              json::array({code.string(), papers.string(), notes.string()}));

    // Choosing a watched folder again changes no list and starts file capture over once.
    fileCollectorStarts();
    chooser->answer = {papers};
    click(folders->addButton());
    EXPECT_EQ(model->settings().roots, (std::vector<std::string>{code.string(), papers.string(), notes.string()}));
    EXPECT_EQ(fileCollectorStarts(), 1);

    WatchedFolderRow* second = folders->rows()[1];
    EXPECT_EQ(second->removeButton()->accessibleName(), QString::fromStdString("Stop watching " + papers.string()));
    click(second->removeButton());
    EXPECT_EQ(texts(folders->rows()), (std::vector<std::string>{code.string(), notes.string()}));
    EXPECT_EQ(json::parse(testing::readFile(paths.settingsURL()))["roots"], json::array({code.string(), notes.string()}));

    // Two noisy directories, in their order.
    ASSERT_TRUE(captureFactory->lastFile);
    captureFactory->lastFile->noisy = {{code.string(), "node_modules", 0, 0}, {notes.string(), "build", 0, 0}};
    run(model->captureWiring()->refresh());
    settle();
    EXPECT_TRUE(folders->noisyFootnote()->isVisible());
    EXPECT_EQ(folders->noisyFootnote()->text(), "Noisy right now: node_modules, build");
}

TEST_F(CaptureSettingsPaneTest, AFolderWatchedAtTooHighACostIsSaidFirst) {
    std::optional<fs::path> root;
    for (const char* candidate : {"/mnt", "/media", "/srv", "/opt"})
        if (!root && fs::is_directory(candidate)) root = fs::path(candidate);
    if (!root) GTEST_SKIP() << "no small system folder here";
    start();
    const fs::path code = folder / "code";
    fs::create_directories(code);
    CaptureSettingsPane& shown = showPane();
    WatchedFoldersSection* folders = shown.watchedFolders();

    chooser->answer = {*root, code};
    click(folders->addButton());
    testing::turnUntil([&] { return model->settings().roots.size() == 1; });
    settle();
    ASSERT_EQ(chooser->asked.size(), 1u) << "the cheap folder is not asked about";
    EXPECT_EQ(chooser->asked[0].first, *root);
    EXPECT_NE(chooser->asked[0].second.find("is a system folder"), std::string::npos);
    EXPECT_EQ(model->settings().roots, std::vector<std::string>{code.string()});

    chooser->confirms = true;
    chooser->answer = {*root};
    click(folders->addButton());
    testing::turnUntil([&] { return model->settings().roots.size() == 2; });
    EXPECT_EQ(model->settings().roots, (std::vector<std::string>{code.string(), root->string()}));
}

TEST_F(CaptureSettingsPaneTest, ALongFolderPathKeepsItsEndAndShowsTheWholePathAsItsTooltip) {
    const std::string deep = (folder / "a-very-long-folder-name-that-goes-on" / "and-on-and-on" / "projects" / "morrowlake").string();
    Settings watching = settings.value();
    watching.roots = {deep};
    settings.setValue(watching);
    CaptureSettingsPane& shown = showPane({420, 900});
    LeadingElidedLabel* path = shown.watchedFolders()->rows().front()->path();
    EXPECT_EQ(path->text().toStdString(), deep);
    EXPECT_EQ(path->toolTip().toStdString(), deep);
    EXPECT_LT(path->width(), path->fontMetrics().horizontalAdvance(path->text()));
    const QString drawn = path->fontMetrics().elidedText(path->text(), Qt::ElideLeft, path->contentsRect().width());
    EXPECT_TRUE(drawn.startsWith(QString::fromUtf8("\u2026"))) << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith("morrowlake"));
}

TEST_F(CaptureSettingsPaneTest, LocalAgentsShowTheHookStatusInShortWordsWithItsButtons) {
    const std::string ours = ClaudeHookInstaller::shellQuoted(
        (folder / "home" / "opt" / "morrowlake" / "morrowlake-claude-hook.sh").string());
    auto entry = [](const std::string& command) {
        return json::array({json{{"hooks", json::array({json{{"type", "command"}, {"command", command}}})}}});
    };
    const std::string all = json{{"hooks", {{"UserPromptSubmit", entry(ours)}, {"Stop", entry(ours)},
                                            {"StopFailure", entry(ours)}, {"SessionEnd", entry(ours)}}}}.dump(2);
    const std::string promptOnly = json{{"hooks", {{"UserPromptSubmit", entry(ours)}}}}.dump(2);
    const std::string noSessionEnd =
        json{{"hooks", {{"UserPromptSubmit", entry(ours)}, {"Stop", entry(ours)}, {"StopFailure", entry(ours)}}}}.dump(2);
    const std::string elsewhere =
        json{{"hooks", {{"UserPromptSubmit", entry("'/old/place/morrowlake-claude-hook.sh'")}}}}.dump(2);
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::string words;
        bool secondary;
        bool install;
        bool remove;
    };
    const std::vector<Case> cases = {
        {"no settings file", std::nullopt, "not installed", false, true, false},
        {"installed", all, "installed", true, false, true},
        {"installed elsewhere", elsewhere, "installed elsewhere", true, true, true},
        {"Stop missing", promptOnly, "prompt times only", true, true, true},
        {"another event missing", noSessionEnd, "update available", true, true, true},
        {"invalid JSON", std::string("{\"hooks\": "), "settings unreadable", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(claudeSettings().parent_path());
        if (c.file) writeClaudeSettings(*c.file);
        LocalAgentsSection* agents = showPane().localAgents();
        EXPECT_EQ(agents->hookWords()->text().toStdString(), c.words);
        EXPECT_EQ(agents->areHookWordsSecondary(), c.secondary);
        EXPECT_EQ(agents->installButton()->isVisible(), c.install);
        EXPECT_EQ(agents->removeButton()->isVisible(), c.remove);
        EXPECT_EQ(agents->settingsFile()->text(), "~/.claude/settings.json");
        EXPECT_FALSE(agents->statusSentence()->text().isEmpty());
        EXPECT_FALSE(agents->message()->isVisible());
        EXPECT_EQ(agents->codexSwitch()->accessibleName(), "Track Codex agent activity");
    }
}

TEST_F(CaptureSettingsPaneTest, InstallOpensOneReviewSheetThatOnlyItsInstallButtonWrites) {
    const std::string before = json{{"model", "opus"}}.dump(2);
    writeClaudeSettings(before);
    CaptureSettingsPane& shown = showPane();
    LocalAgentsSection* agents = shown.localAgents();
    SheetHost& host = SheetHost::of(&shown);
    int pendingNotices = 0;
    QObject::connect(&shown.hook(), &ClaudeHookModel::changed, [&pendingNotices](ClaudeHookModel::Field field) {
        if (field == ClaudeHookModel::Field::pendingChange) ++pendingNotices;
    });

    click(agents->installButton());
    EXPECT_EQ(host.shownOwner(), QString(CaptureSettingsPane::reviewOwner));
    EXPECT_EQ(host.shownID(), QString::fromStdString(claudeSettings().string()));
    QPointer<QDialog> dialog = host.attachedSheet();
    ASSERT_TRUE(dialog);
    auto* sheet = dialog->findChild<ClaudeHookDiffSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->pathLabel()->text().toStdString(), claudeSettings().string());
    EXPECT_TRUE(sheet->diffView()->toPlainText().contains("+++")) << "the unified diff, as plain text";
    EXPECT_EQ(sheet->diffView()->accessibleName(), "The exact change to settings.json");
    EXPECT_TRUE(sheet->installButton()->isEnabled());
    EXPECT_EQ(pendingNotices, 1);

    // A second review of the same plan notifies nothing and keeps the one sheet.
    shown.hook().review();
    testing::processWidgetEvents();
    EXPECT_EQ(pendingNotices, 1);
    EXPECT_EQ(host.attachedSheet(), dialog.data());

    // Escape is Skip: the file keeps its bytes and the row stays as it was.
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(host.shownOwner());
    EXPECT_FALSE(shown.hook().pendingChange.get());
    EXPECT_EQ(claudeText(), before);
    EXPECT_EQ(agents->hookWords()->text(), "not installed");

    // Closing the window's sheet in any other way is Skip too.
    click(agents->installButton());
    ASSERT_TRUE(host.attachedSheet());
    host.attachedSheet()->close();
    settle();
    EXPECT_FALSE(host.shownOwner());
    EXPECT_EQ(claudeText(), before);

    // The file changes while the review is open: Install writes nothing and the one sheet shows
    // the new plan instead.
    click(agents->installButton());
    ASSERT_TRUE(host.attachedSheet());
    const std::string stale = shown.hook().pendingChange.get()->proposedText;
    const std::string edited = json{{"model", "sonnet"}}.dump(2);
    writeClaudeSettings(edited);
    sheet = host.attachedSheet()->findChild<ClaudeHookDiffSheet*>();
    QTest::mouseClick(sheet->installButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(claudeText(), edited);
    ASSERT_TRUE(shown.hook().pendingChange.get());
    EXPECT_EQ(host.shownOwner(), QString(CaptureSettingsPane::reviewOwner));
    ASSERT_TRUE(host.attachedSheet());
    sheet = host.attachedSheet()->findChild<ClaudeHookDiffSheet*>();
    EXPECT_EQ(sheet->change, *shown.hook().pendingChange.get());
    EXPECT_EQ(sheet->change.currentText, edited);
    EXPECT_NE(sheet->change.proposedText, stale);
    int sheets = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(window) && window->isVisible() && window->findChild<ClaudeHookDiffSheet*>()) ++sheets;
    EXPECT_EQ(sheets, 1) << "never a second sheet";

    // Return is Install hook, which writes exactly the reviewed text.
    const std::string proposed = shown.hook().pendingChange.get()->proposedText;
    QTest::keyClick(host.attachedSheet(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(host.shownOwner());
    EXPECT_EQ(claudeText(), proposed);
    EXPECT_EQ(agents->hookWords()->text(), "installed");
    EXPECT_EQ(agents->message()->text(),
              "Installed. The previous file is beside it as settings.json.morrowlake-backup.");

    // Remove is immediate.
    click(agents->removeButton());
    EXPECT_NE(claudeText(), proposed);
    EXPECT_EQ(agents->hookWords()->text(), "not installed");
    EXPECT_EQ(agents->message()->text(), "Removed. Morrowlake no longer records when Claude Code works.");
    EXPECT_FALSE(host.shownOwner());
}

TEST_F(CaptureSettingsPaneTest, TheReviewOfAChangeThatWritesNothingOffersNoInstall) {
    struct Case {
        const char* name;
        ClaudeHookChange change;
        std::string diff;
        bool installs;
        std::string noteEnd;
    };
    const fs::path file = folder / "home" / ".claude" / "settings.json";
    const std::vector<Case> cases = {
        {"already exactly this", {file, "{}", "{}", "", false}, ClaudeHookDiffSheet::noChangeText, false,
         "the old version is kept as settings.json.morrowlake-backup."},
        {"a new file", {file, "", "{\n}", "--- a\n+++ b\n", true}, "--- a\n+++ b\n", true,
         "so Morrowlake creates it with just these entries."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int installs = 0;
        int skips = 0;
        ClaudeHookDiffSheet sheet(c.change, [&installs] { ++installs; }, [&skips] { ++skips; });
        EXPECT_EQ(sheet.diffView()->toPlainText().toStdString(), c.diff);
        EXPECT_EQ(sheet.installButton()->isEnabled(), c.installs);
        EXPECT_TRUE(sheet.noteLabel()->text().toStdString().ends_with(c.noteEnd)) << sheet.noteLabel()->text().toStdString();
        EXPECT_EQ(sheet.skipButton()->accessibleName(), "Do not change the file");
        EXPECT_EQ(sheet.accessibleName(), "Review the change to the Claude Code settings");
        sheet.skipButton()->click();
        sheet.installButton()->click();
        EXPECT_EQ(skips, 1);
        EXPECT_EQ(installs, c.installs ? 1 : 0);
    }
}

TEST_F(CaptureSettingsPaneTest, AReviewOfInvalidJSONOpensNoSheetAndShowsTheFailure) {
    CaptureSettingsPane& shown = showPane();
    LocalAgentsSection* agents = shown.localAgents();
    ASSERT_EQ(agents->hookWords()->text(), "not installed");
    // The file goes bad after the pane read it.
    writeClaudeSettings("{\"hooks\": ");
    click(agents->installButton());
    EXPECT_FALSE(SheetHost::of(&shown).shownOwner());
    EXPECT_TRUE(agents->message()->isVisible());
    EXPECT_TRUE(agents->message()->text().startsWith(
        "~/.claude/settings.json is not valid JSON, so Morrowlake will not touch it: "))
        << agents->message()->text().toStdString();
    EXPECT_EQ(claudeText(), "{\"hooks\": ");
}

TEST_F(CaptureSettingsPaneTest, ThePaneGoingTakesItsReviewSheetWithIt) {
    CaptureSettingsPane& shown = showPane();
    click(shown.localAgents()->installButton());
    SheetHost* host = &SheetHost::of(&shown);
    ASSERT_TRUE(host->shownOwner());
    QPointer<QDialog> dialog = host->attachedSheet();
    pane.reset();
    testing::processWidgetEvents();
    EXPECT_FALSE(dialog);
    EXPECT_FALSE(claudeText());
}

TEST_F(CaptureSettingsPaneTest, TheSnapshotScrollBringsATaggedSectionToTheTopAfterItsDelay) {
    testing::ManualDelays delays;
    struct Case {
        std::optional<std::string> anchor;
        bool scrolls;
    };
    for (const Case& c : std::vector<Case>{{"power", true}, {"collectors", false}, {std::nullopt, false}}) {
        SCOPED_TRACE(c.anchor.value_or("(unset)"));
        anchor = c.anchor;
        CaptureSettingsPane& shown = showPane({720, 500});
        QScrollBar* bar = shown.verticalScrollBar();
        ASSERT_EQ(bar->value(), 0);
        delays.advance(std::chrono::milliseconds(399));
        EXPECT_EQ(bar->value(), 0);
        delays.advance(std::chrono::milliseconds(1));
        if (c.scrolls) {
            EXPECT_GT(bar->value(), 0);
            EXPECT_EQ(bar->value(), std::min(bar->maximum(), shown.taggedSection("power")->y()));
        } else {
            EXPECT_EQ(bar->value(), 0);
        }
        pane.reset();
    }
}

// Under GNOME on Wayland the extension's section shows its state; only its button writes the
// extension into the extensions folder and runs gnome-extensions; Turn on asks again; a running
// extension offers nothing. The section's two states match their golden images.
TEST_F(CaptureSettingsPaneTest, UnderGnomeOnWaylandTheExtensionInstallsOnlyFromItsButtonAndItsStateShows) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon did not start";
    start();
    auto commands = std::make_shared<std::vector<std::vector<std::string>>>();
    auto enabling = std::make_shared<int>(2);  // the shell has not loaded the new extension yet
    const fs::path extensions = folder / "home" / ".local" / "share" / "gnome-shell" / "extensions";
    session = WindowSource::Session{"wayland", "wayland-0", "ubuntu:GNOME"};
    gnomeInstaller = std::make_shared<platform::gnome::GnomeShellExtensionInstaller>(
        extensions, bus.address(), [commands, enabling](const std::vector<std::string>& command, std::string* output) {
            commands->push_back(command);
            if (command[0] == "gnome-extensions") return *enabling;
            if (output) *output = "@as []\n";  // gsettings
            return 0;
        });
    CaptureSettingsPane& shown = showPane({720, 1400});
    GnomeExtensionSection* section = shown.gnomeExtension();
    ASSERT_TRUE(section->isVisible());
    std::vector<std::string> footnotes;
    for (SettingsFootnote* footnote : section->findChildren<SettingsFootnote*>())
        if (footnote->isVisible()) footnotes.push_back(footnote->text().toStdString());
    EXPECT_EQ(footnotes, (std::vector<std::string>{CapturePaneRules::gnomeExtensionExplanation,
                                                   CapturePaneRules::gnomeExtensionStep}));
    EXPECT_EQ(section->stateWords()->text(), "not installed");
    EXPECT_EQ(section->button()->text(), "Install");
    EXPECT_EQ(section->button()->accessibleName(), "Install the Morrowlake GNOME Shell extension");
    EXPECT_FALSE(section->message()->isVisible());
    EXPECT_FALSE(fs::exists(extensions)) << "nothing is written before the person asks";
    EXPECT_TRUE(commands->empty());
    testing::expectMatchesGoldenImage(testing::renderWidget(*section, 1), __FILE__, "CapturePane-GNOME-not-installed");

    const std::vector<std::string> enable{"gnome-extensions", "enable", "morrowlake-focus@morrowlake"};
    click(section->button());
    EXPECT_TRUE(fs::is_regular_file(extensions / "morrowlake-focus@morrowlake" / "extension.js"));
    EXPECT_EQ(testing::fileMode(extensions / "morrowlake-focus@morrowlake"), 0700u);
    EXPECT_EQ(*commands, (std::vector<std::vector<std::string>>{
                             enable,
                             {"gsettings", "get", "org.gnome.shell", "enabled-extensions"},
                             {"gsettings", "set", "org.gnome.shell", "enabled-extensions", "['morrowlake-focus@morrowlake']"}}));
    EXPECT_TRUE(section->message()->isVisible());
    EXPECT_EQ(section->message()->text(), "Installed. Log out and log in again to start it.");
    EXPECT_EQ(section->stateWords()->text(), "installed, not running");
    EXPECT_FALSE(section->areStateWordsSecondary());
    EXPECT_EQ(section->button()->text(), "Turn on");
    testing::processWidgetEvents();
    testing::expectMatchesGoldenImage(testing::renderWidget(*section, 1), __FILE__, "CapturePane-GNOME-installed");

    // After the login, the shell knows it: Turn on asks it directly.
    commands->clear();
    *enabling = 0;
    click(section->button());
    EXPECT_EQ(*commands, std::vector<std::vector<std::string>>{enable});
    EXPECT_EQ(section->message()->text(), "Turned on.");

    // The extension runs once GNOME loaded it, and the window collector says so.
    testing::FakeGnomeShellExtension extension(bus.address(), "", "", 0);
    ASSERT_TRUE(extension.ready());
    model->setCollectorStatuses({{CollectorKind::window, CollectorStatus::makeRunning("Window titles from GNOME Shell")}});
    settle();
    EXPECT_EQ(section->stateWords()->text(), "running");
    EXPECT_TRUE(section->areStateWordsSecondary());
    EXPECT_FALSE(section->button()->isVisible());
    EXPECT_EQ(commands->size(), 1u);
}

// The whole pane with rows, folders, agents, exclusions and pause controls, and the hook's review
// sheet, in both appearances.
TEST_F(CaptureSettingsPaneTest, ThePaneAndTheReviewSheetMatchTheirGoldenImages) {
    start();
    const fs::path code = folder / "code";
    fs::create_directories(code);
    ASSERT_TRUE(value(model->updateSettings([code](Settings& settings) { settings.roots = {code.string()}; })));
    const std::map<CollectorKind, CollectorStatus> statuses = {
        {CollectorKind::session, CollectorStatus::makeRunning()},
        {CollectorKind::window, CollectorStatus::makeMissingPermission("Accessibility")},
        {CollectorKind::file, CollectorStatus::makeStopped()},
        {CollectorKind::claudeInbox, CollectorStatus::makeRunning()},
        {CollectorKind::codexSessions, CollectorStatus::makeDisabled()},
        {CollectorKind::wifi, CollectorStatus::makeMissingPermission("Location Services")},
        {CollectorKind::power, CollectorStatus::makeError("logind did not answer")},
    };
    for (auto [choice, name] : {std::pair{Appearance::Choice::light, "light"}, std::pair{Appearance::Choice::dark, "dark"}}) {
        SCOPED_TRACE(name);
        Appearance::set(choice);
        CaptureSettingsPane& shown = showPane({720, 900});
        // After the pause's refresh, which reads the recording collectors' statuses again.
        run(model->pauseCapture(PauseDuration::oneHour));
        model->setCollectorStatuses(statuses);
        settle();
        QWidget* column = shown.widget();
        column->resize(shown.viewport()->width(), column->sizeHint().height());
        testing::processWidgetEvents();
        const QString temporary = QString::fromStdString(folder.path().string());
        testing::replaceShownText(*column, temporary, "/tmp/morrowlake-test-golden");
        testing::replaceShownText(*column, QCoreApplication::applicationFilePath(), "/usr/bin/morrowlake");
        testing::expectMatchesGoldenImage(testing::renderWidget(*column, 1), __FILE__, "CapturePane-" + std::string(name));

        click(shown.localAgents()->installButton());
        QDialog* dialog = SheetHost::of(&shown).attachedSheet();
        ASSERT_NE(dialog, nullptr);
        testing::replaceShownText(*dialog, temporary, "/tmp/morrowlake-test-golden");
        testing::expectMatchesGoldenImage(testing::renderWidget(*dialog, 1), __FILE__, "ClaudeHookDiffSheet-" + std::string(name));
        shown.hook().skip();
        run(model->resumeCapture());
        settle();
        pane.reset();
    }
}

}  // namespace
}  // namespace morrowlake

// The always-ignore section over its own stored settings and capture model, whose saves land in
// a settings value of the test as the application model's land in settings.json, with the
// choosers answered by the test.

#include "App/UI/Kit/Confirmation.hpp"
#include "App/UI/Settings/Capture/AlwaysIgnoreSection.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Settings/Capture/IgnorePathList.hpp"
#include "App/UI/Settings/Capture/IgnoreRow.hpp"
#include "App/UI/Settings/Capture/IgnoreTextList.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Platform/Linux/Desktop/DesktopEntries.hpp"
#include "Support/MainLoopWaits.hpp"
#include "Support/PaneGrounds.hpp"
#include "Support/TemporaryDirectory.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

constexpr const char* settingsUnavailable = "Settings are unavailable until Morrowlake finishes starting.";

class FakeChooser final : public InstalledAppsChooser {
public:
    std::vector<std::string> apps;
    std::vector<std::filesystem::path> folders;
    std::vector<std::string> choose() override { return apps; }
    std::vector<std::filesystem::path> chooseIgnoredFolders() override { return folders; }
};

QPushButton* button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* candidate : box->buttons())
        if (candidate->text() == text) return qobject_cast<QPushButton*>(candidate);
    return nullptr;
}

// The owner of the section's models as the application model is: a save lands in `saved` and
// the shown value, or is refused with the reason before start-up; a removal of what was
// recorded answers an empty result.
struct IgnoreSectionOwner {
    Settings saved = Settings::defaultSettings();
    bool started = true;
    int saves = 0;
    int redactions = 0;
    StoredSettings* settings = nullptr;

    static MainTask<bool> save(IgnoreSectionOwner* owner, std::function<void(Settings&)> change) {
        if (!owner->started) {
            owner->settings->setError(std::string(settingsUnavailable));
            co_return false;
        }
        change(owner->saved);
        ++owner->saves;
        owner->settings->setError(std::nullopt);
        owner->settings->setValue(owner->saved);
        co_return true;
    }
    static MainTask<RedactionResult> redact(IgnoreSectionOwner* owner) {
        ++owner->redactions;
        co_return RedactionResult{};
    }
};

MainTask<void> noIgnoreWiFiSave(bool, std::function<void()>) { co_return; }

class AlwaysIgnoreSectionTest : private testing::WidgetApplicationFirst, public ::testing::Test, protected testing::PaneGrounds {
protected:
    void SetUp() override {
        Appearance::set(Appearance::Choice::light);
        owner.settings = &settings;
    }
    void TearDown() override {
        section.reset();
        window.reset();
        for (QWidget* window : QApplication::topLevelWidgets()) window->close();
        testing::processWidgetEvents();
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
    }

    void start(bool started = true) { owner.started = started; }
    // A change the owner stored by itself.
    void store(const std::function<void(Settings&)>& change) {
        change(owner.saved);
        settings.setValue(owner.saved);
    }
    void show() {
        auto entries = std::make_shared<const platform::desktop::DesktopEntries>(
            std::vector<std::filesystem::path>{folder / "share"});
        auto apps = std::make_shared<const InstalledApps>(entries, [] { return std::vector<DeviceApp>{}; });
        // In a window of its own, as a pane is in the main window: the dialogs hang on the window.
        window = std::make_unique<QWidget>();
        section = std::make_unique<AlwaysIgnoreSection>(settings, capture,
                                                        IgnoreAppList::Services{apps, chooser, threads->blocking()},
                                                        "/home/ada", window.get());
        section->resize(560, 900);
        window->resize(560, 900);
        window->show();
        testing::processWidgetEvents();
    }
    const Settings& stored() const { return owner.saved; }
    // Turns the loop until every task the section started has ended.
    void settle() {
        testing::turnUntil([] { return PaneRules::tasksUnderWay() == 0; });
        testing::processWidgetEvents();
    }

    IgnoreSectionOwner owner;
    StoredSettings settings{{[this](std::function<void(Settings&)> change) {
                                 return IgnoreSectionOwner::save(&owner, std::move(change));
                             },
                             noIgnoreWiFiSave}};
    CaptureStatusModel capture{[this] {
        CaptureStatusModel::Operations operations;
        operations.redactAlreadyRecorded = [this] { return IgnoreSectionOwner::redact(&owner); };
        operations.blocking = [this] { return threads->blocking(); };
        return operations;
    }()};
    std::shared_ptr<FakeChooser> chooser = std::make_shared<FakeChooser>();
    std::unique_ptr<QWidget> window;
    std::unique_ptr<AlwaysIgnoreSection> section;
};

TEST_F(AlwaysIgnoreSectionTest, AWebsiteAndAFolderLandInSettingsJSONAndTheOfferRemovesWhatWasRecorded) {
    start();
    show();
    EXPECT_EQ(section->header()->text(), "Exclude from capture");
    EXPECT_EQ(section->redactionOffer(), nullptr);

    IgnoreTextList* websites = section->websites();
    websites->disclosure()->setExpanded(true);
    websites->field()->setFocus();
    QTest::keyClicks(websites->field(), "  example.com ");
    QTest::keyClick(websites->field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(stored().ignoredDomains, std::vector<std::string>{"example.com"});
    EXPECT_EQ(owner.saves, 1) << "one save, which capture follows at once";
    EXPECT_EQ(websites->rows().size(), 1u);
    QMessageBox* offer = section->redactionOffer();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->text(), "Also remove what was already recorded?");
    EXPECT_TRUE(offer->informativeText().startsWith("The new website is ignored from now on either way."));

    button(offer, "Remove it")->click();
    settle();
    EXPECT_EQ(owner.redactions, 1);
    EXPECT_EQ(section->redactionOffer(), nullptr);
    EXPECT_FALSE(section->rules().isRedacting());
    EXPECT_TRUE(section->redactionFootnote()->isVisible());
    EXPECT_EQ(section->redactionFootnote()->text().toStdString(), RedactionResult{}.summary());
    EXPECT_FALSE(section->retryButton()->isVisible());

    testing::TemporaryDirectory chosen;
    std::filesystem::create_directory(chosen.path() / "private");
    std::filesystem::create_directory_symlink(chosen.path() / "private", chosen.path() / "shortcut");
    const std::string real = std::filesystem::canonical(chosen.path() / "private").string();
    chooser->folders = {chosen.path() / "shortcut"};
    section->paths()->chooseButton()->click();
    settle();
    const std::vector<std::string>& storedPaths = stored().ignoredPaths;
    EXPECT_NE(std::find(storedPaths.begin(), storedPaths.end(), real), storedPaths.end());
    ASSERT_EQ(section->paths()->addedRows().size(), 1u) << "the built-in paths stay out of the editor";
    EXPECT_EQ(section->paths()->addedRows()[0]->title().toStdString(), real);
    offer = section->redactionOffer();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->informativeText().startsWith("The new folder is ignored"));
    EXPECT_FALSE(section->redactionFootnote()->isVisible()) << "an addition clears the last outcome";
    button(offer, "Keep it")->click();
    settle();
    EXPECT_EQ(section->redactionOffer(), nullptr);
    EXPECT_EQ(section->rules().pendingRedaction(), std::nullopt);

    // Closed any other way, the offer is declined too.
    chooser->folders = {chosen.path() / "private"};
    section->paths()->chooseButton()->click();
    settle();
    ASSERT_NE(section->redactionOffer(), nullptr);
    section->redactionOffer()->reject();
    settle();
    EXPECT_EQ(section->rules().pendingRedaction(), std::nullopt);
    EXPECT_EQ(section->paths()->addedRows().size(), 1u) << "a folder already listed is not stored twice";

    // The pane goes while the offer is open: the offer goes with it.
    section->paths()->chooseButton()->click();
    settle();
    QPointer<QMessageBox> left = section->redactionOffer();
    ASSERT_NE(left, nullptr);
    section.reset();
    testing::processWidgetEvents();
    EXPECT_TRUE(left.isNull() || !left->isVisible());
}

TEST_F(AlwaysIgnoreSectionTest, AnAdditionBeforeStartUpEndsShowsWhySavingFailedAndOffersNothing) {
    start(false);
    show();
    section->websites()->field()->setText("example.com");
    section->websites()->add();
    settle();
    EXPECT_EQ(section->redactionOffer(), nullptr);
    EXPECT_TRUE(section->redactionFootnote()->isVisible());
    EXPECT_EQ(section->redactionFootnote()->text(), "Settings are unavailable until Morrowlake finishes starting.");
    EXPECT_EQ(owner.saves, 0);
    EXPECT_EQ(stored(), Settings::defaultSettings());
}

TEST_F(AlwaysIgnoreSectionTest, ResetIsOfferedAwayFromTheDefaultsAndAConfirmedResetWritesThem) {
    start();
    show();
    EXPECT_FALSE(section->resetButton()->isEnabled()) << "every list at its default, private browsing on";
    EXPECT_EQ(section->resetButton()->accessibleName(), "Reset every exclusion list to its default");

    store([](Settings& settings) { settings.ignoredDomains = {"example.com"}; });
    EXPECT_TRUE(section->resetButton()->isEnabled()) << "one extra entry";
    store([](Settings& settings) {
        settings.ignoredDomains.clear();
        settings.ignorePrivateBrowsing = false;
    });
    EXPECT_TRUE(section->resetButton()->isEnabled()) << "the switch off";
    EXPECT_FALSE(section->privateBrowsingSwitch()->isChecked());
    store([](Settings& settings) {
        settings.ignoredBundleIDs = {"org.example.Chat"};
        settings.extraPrivateMarkers = {"InPrivate"};
        settings.roots = {"/srv/code"};
    });

    section->resetButton()->click();
    QMessageBox* confirmation = section->resetConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), "Put the ignore lists back to their defaults?");
    EXPECT_EQ(confirmation->informativeText(),
              "Remove your exclusions and restore automatic filtering and private browsing protection.");
    EXPECT_EQ(confirmation->buttonRole(button(confirmation, "Reset")), QMessageBox::DestructiveRole);
    button(confirmation, "Cancel")->click();
    settle();
    EXPECT_EQ(section->resetConfirmation(), nullptr);
    EXPECT_FALSE(section->rules().confirmsReset());
    EXPECT_EQ(stored().ignoredBundleIDs, std::vector<std::string>{"org.example.Chat"});

    Confirmation::setNextAnswer(Confirmation::Answer::confirm);
    section->resetButton()->click();
    EXPECT_EQ(section->resetConfirmation(), nullptr);
    settle();
    const Settings& file = stored();
    EXPECT_TRUE(file.ignoredBundleIDs.empty());
    EXPECT_TRUE(file.extraPrivateMarkers.empty());
    EXPECT_TRUE(file.ignorePrivateBrowsing);
    EXPECT_EQ(file.ignoredPaths, Defaults::ignoredPaths());
    EXPECT_EQ(file.ignoredDirectoryNames, Defaults::ignoredDirectoryNames());
    EXPECT_EQ(file.roots, std::vector<std::string>{"/srv/code"}) << "other settings stay";
    EXPECT_FALSE(section->resetButton()->isEnabled());
    EXPECT_TRUE(section->privateBrowsingSwitch()->isChecked());
    EXPECT_EQ(section->redactionOffer(), nullptr);
}

TEST_F(AlwaysIgnoreSectionTest, OtherSavedExclusionsListEachEntryOnceAndRemoveTakesEveryCopy) {
    start();
    store([](Settings& settings) {
        settings.ignoredTitleKeywords = {"secret", "node_modules"};
        settings.extraPrivateMarkers = {"secret"};
    });
    show();
    ASSERT_FALSE(section->legacyRules()->isHidden());
    EXPECT_EQ(section->legacyToggle()->text(), "Other saved exclusions (3)");
    std::vector<IgnoreRow*> rows = section->legacyRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0]->isVisible()) << "collapsed at first";
    EXPECT_EQ(rows[0]->title(), "node_modules");
    EXPECT_EQ(rows[1]->title(), "secret");

    section->legacyToggle()->click();
    testing::processWidgetEvents();
    EXPECT_TRUE(rows[1]->isVisible());
    rows[1]->removeButton()->click();
    settle();
    EXPECT_EQ(stored().ignoredTitleKeywords, std::vector<std::string>{"node_modules"});
    EXPECT_TRUE(stored().extraPrivateMarkers.empty());
    EXPECT_EQ(section->legacyToggle()->text(), "Other saved exclusions (1)");

    section->legacyRows()[0]->removeButton()->click();
    settle();
    EXPECT_TRUE(stored().ignoredTitleKeywords.empty());
    EXPECT_EQ(stored().ignoredDirectoryNames, Defaults::ignoredDirectoryNames())
        << "the built-in directory rule of that name stays";
    EXPECT_TRUE(section->legacyRules()->isHidden()) << "only defaults left: no group";
    EXPECT_EQ(section->redactionOffer(), nullptr) << "a removal makes no offer";
}

}  // namespace
}  // namespace morrowlake

#include "App/UI/Settings/Capture/AlwaysIgnoreSection.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Capture/CaptureStatusModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Settings/Capture/IgnoreDisclosure.hpp"
#include "App/UI/Settings/Capture/IgnorePathList.hpp"
#include "App/UI/Settings/Capture/IgnoreRow.hpp"
#include "App/UI/Settings/Capture/IgnoreTextList.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

namespace {

QWidget* group(QWidget* parent, int spacing, QVBoxLayout** layout) {
    auto* box = new QWidget(parent);
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(spacing);
    return box;
}

// The saves and the redaction the rules ask for; each holds its owner, which outlives the section.
AlwaysIgnoreRules::Model rulesOver(StoredSettings& settings, CaptureStatusModel& capture) {
    const StoredSettings* saves = &settings;
    const CaptureStatusModel* redactions = &capture;
    return {
        [saves](std::function<void(Settings&)> change) { return saves->updateAndRestart(std::move(change)); },
        [redactions] { return redactions->redactAlreadyRecorded(); },
        [saves] { return saves->error(); },
    };
}

}  // namespace

AlwaysIgnoreSection::AlwaysIgnoreSection(StoredSettings& settings, CaptureStatusModel& capture, QWidget* parent)
    : AlwaysIgnoreSection(settings, capture, IgnoreAppList::Services::live(capture.blocking()), {}, parent) {}

AlwaysIgnoreSection::AlwaysIgnoreSection(StoredSettings& settings, CaptureStatusModel& capture,
                                         IgnoreAppList::Services services, std::string home, QWidget* parent)
    : SettingsSection(title, parent),
      settings(settings),
      rules_(new AlwaysIgnoreRules(rulesOver(settings, capture), this)) {
    build(services, home);
    showSettings();
    showState();
    connect(&settings, &StoredSettings::changed, this, &AlwaysIgnoreSection::showSettings);
    connect(rules_, &AlwaysIgnoreRules::changed, this, &AlwaysIgnoreSection::showState);
}

void AlwaysIgnoreSection::add(const std::vector<std::string>& entries, const std::string& noun,
                              AlwaysIgnoreRules::Change change) {
    rules_->add(entries, noun, std::move(change));
}

void AlwaysIgnoreSection::update(std::function<void(Settings&)> change) { rules_->update(std::move(change)); }

void AlwaysIgnoreSection::redact() { rules_->redact(); }

void AlwaysIgnoreSection::build(const IgnoreAppList::Services& services, const std::string& home) {
    const Settings& stored = settings.value();
    using Rules = AlwaysIgnoreRules;

    QVBoxLayout* privateLayout = nullptr;
    privateBrowsing_ = group(this, 8, &privateLayout);
    privateSwitch_ = settingsSwitch(
        settings, "Private browsing windows", [](const Settings& value) { return value.ignorePrivateBrowsing; },
        [this](bool wanted) { update([wanted](Settings& changed) { changed.ignorePrivateBrowsing = wanted; }); },
        privateBrowsing_);
    privateSwitch_->setAccessibleName("Exclude detected private or incognito browser windows");
    privateLayout->addWidget(privateSwitch_);
    privateLayout->addWidget(
        new SettingsFootnote("Excludes windows recognised by their private or incognito markers.", privateBrowsing_));
    addRow(privateBrowsing_);

    apps_ = new IgnoreAppList(
        stored.ignoredBundleIDs, Defaults::ignoredBundleIDs(),
        [this](const std::vector<std::string>& identifiers) {
            add(identifiers, "app", [](Settings& changed, const std::vector<std::string>& kept) {
                Rules::appendingNew(changed.ignoredBundleIDs, kept);
            });
        },
        [this](const std::string& identifier) {
            update([identifier](Settings& changed) { Rules::removing(changed.ignoredBundleIDs, identifier); });
        },
        services, this);
    addRow(apps_);

    websites_ = new IgnoreTextList(
        "Websites", "example.com", "Matched anywhere in the address, the title or the document.",
        Defaults::ignoredDomains(), stored.ignoredDomains,
        [this](const std::string& domain) {
            add({domain}, "website", [](Settings& changed, const std::vector<std::string>& kept) {
                Rules::appendingNew(changed.ignoredDomains, kept);
            });
        },
        [this](const std::string& domain) {
            update([domain](Settings& changed) { Rules::removing(changed.ignoredDomains, domain); });
        },
        this);
    addRow(websites_);

    // Only the user's own paths reach the editor, so its built-in group stays empty.
    paths_ = new IgnorePathList(
        stored.userIgnoredPaths(), {},
        [this](const std::vector<std::string>& folders) {
            add(folders, "folder", [](Settings& changed, const std::vector<std::string>& kept) {
                Rules::appendingNew(changed.ignoredPaths, kept);
            });
        },
        [this](const std::string& path) {
            update([path](Settings& changed) { Rules::removing(changed.ignoredPaths, path); });
        },
        services.chooser, home, this);
    addRow(paths_);

    legacyRules_ = makeLegacyRules();
    addRow(legacyRules_);
    addRow(new SettingsFootnote("System files, caches and build output are excluded automatically.", this));
    footer_ = makeFooter();
    addRow(footer_);
}

QWidget* AlwaysIgnoreSection::makeLegacyRules() {
    QVBoxLayout* layout = nullptr;
    QWidget* box = group(this, 4, &layout);
    legacyToggle_ = new QToolButton(box);
    legacyToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    legacyToggle_->setAutoRaise(true);
    legacyToggle_->setIconSize(QSize(12, 12));
    layout->addWidget(legacyToggle_, 0, Qt::AlignLeft);
    legacyBox_ = group(box, 8, &legacyLayout_);
    layout->addWidget(legacyBox_);
    auto showOpen = [this](bool open) {
        showDisclosureChevron(legacyToggle_, open);
        legacyBox_->setVisible(open);
    };
    showOpen(false);
    connect(legacyToggle_, &QToolButton::clicked, this, [this, showOpen] { showOpen(legacyBox_->isHidden()); });
    return box;
}

QWidget* AlwaysIgnoreSection::makeFooter() {
    QVBoxLayout* layout = nullptr;
    QWidget* box = group(this, 8, &layout);
    redactionFootnote_ = new SettingsFootnote({}, box);
    layout->addWidget(redactionFootnote_);
    retry_ = new QPushButton("Try history removal again", box);
    layout->addWidget(retry_, 0, Qt::AlignLeft);
    connect(retry_, &QPushButton::clicked, this, &AlwaysIgnoreSection::redact);

    auto* resetRow = new QHBoxLayout;
    resetRow->setSpacing(8);
    resetRow->addStretch(1);
    auto* spinner = new QProgressBar(box);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 6);
    spinner->setAccessibleName("Removing recorded history");
    spinner_ = spinner;
    resetRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    reset_ = new QPushButton("Reset to defaults", box);
    reset_->setAccessibleName("Reset every exclusion list to its default");
    reset_->setFont(Typography::caption());
    resetRow->addWidget(reset_, 0, Qt::AlignVCenter);
    layout->addLayout(resetRow);
    connect(reset_, &QPushButton::clicked, rules_, &AlwaysIgnoreRules::askToReset);

    layout->addWidget(new SettingsFootnote(
        "Secrets are never on a list: a name like .env, a key or a certificate is counted into its folder and never "
        "written down, whatever these lists say.",
        box));
    layout->addWidget(
        new SettingsFootnote("An ignored window still counts towards your active time; its title is never stored.", box));
    return box;
}

std::vector<IgnoreRow*> AlwaysIgnoreSection::legacyRows() const {
    return ignoreRows(legacyBox_);
}

void AlwaysIgnoreSection::showSettings() {
    const Settings& stored = settings.value();
    apps_->setValues(stored.ignoredBundleIDs);
    websites_->setValues(stored.ignoredDomains);
    paths_->setValues(stored.userIgnoredPaths());

    const std::vector<std::string> gathered = AlwaysIgnoreRules::legacyRules(stored);
    legacyRules_->setVisible(!gathered.empty());
    legacyToggle_->setText(QString::fromStdString(AlwaysIgnoreRules::legacyTitle(gathered)));
    std::vector<std::string> rows = AlwaysIgnoreRules::legacyRows(gathered);
    if (!legacyBuilt_ || rows != legacyShown_) {
        legacyBuilt_ = true;
        legacyShown_ = rows;
        removeIgnoreRows(legacyBox_);
        for (const std::string& entry : rows) {
            auto* row = new IgnoreRow(QString::fromStdString(entry), std::nullopt, false, "Remove",
                                      [this, entry] {
                                          update([entry](Settings& changed) {
                                              AlwaysIgnoreRules::removeLegacyRule(changed, entry);
                                          });
                                      },
                                      nullptr, legacyBox_);
            legacyLayout_->addWidget(row);
        }
    }
    reset_->setEnabled(!stored.ignoreRulesAreDefault());
}

void AlwaysIgnoreSection::showState() {
    const std::optional<std::string>& message = rules_->redactionMessage();
    redactionFootnote_->setVisible(message.has_value());
    redactionFootnote_->setText(message ? QString::fromStdString(*message) : QString());
    retry_->setVisible(rules_->canRetryRedaction());
    retry_->setEnabled(!rules_->isRedacting());
    spinner_->setVisible(rules_->isRedacting());
    showOffer();
    showResetConfirmation();
}

void AlwaysIgnoreSection::showOffer() {
    if (!rules_->pendingRedaction()) {
        if (Confirmation* box = std::exchange(offer_, nullptr)) box->withdraw();
        return;
    }
    const QString explanation = QString::fromStdString(rules_->redactionExplanation());
    if (offer_) {
        offer_->setMessage(explanation);
        return;
    }
    const Confirmation::Content content{AlwaysIgnoreRules::offerTitle, explanation, "Remove it", "Keep it",
                                        Confirmation::Kind::offer};
    // "Keep it", Escape or the window closed all decline.
    offer_ = Confirmation::ask(this, content, [this](Confirmation::Answer answer) {
        offer_ = nullptr;
        if (answer == Confirmation::Answer::confirm) rules_->redact();
        else rules_->declineRedaction();
    });
}

void AlwaysIgnoreSection::showResetConfirmation() {
    if (!rules_->confirmsReset()) {
        if (Confirmation* box = std::exchange(resetDialog_, nullptr)) box->withdraw();
        return;
    }
    if (resetDialog_) return;
    const Confirmation::Content content{AlwaysIgnoreRules::resetTitle, AlwaysIgnoreRules::resetMessage, "Reset"};
    resetDialog_ = Confirmation::ask(this, content, [this](Confirmation::Answer answer) {
        resetDialog_ = nullptr;
        rules_->answerReset(answer == Confirmation::Answer::confirm);
    });
}

}  // namespace morrowlake

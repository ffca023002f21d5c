#include "App/UI/Settings/Privacy/PrivacySettingsPane.hpp"

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "App/Features/Settings/Privacy/EraseConfirmation.hpp"
#include "App/Access/AccessBox.hpp"
#include "App/Features/Settings/PaneRules.hpp"
#include "App/Features/Settings/Privacy/ExportSourceModel.hpp"
#include "App/Features/Settings/Privacy/PrivacyPaneModel.hpp"
#include "App/UI/Controls/ClearHistoryMenu.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/DestructiveStyle.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/Privacy/ExportControls.hpp"
#include "App/UI/Settings/SettingsFootnote.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Presentation/DatabaseWording.hpp"

namespace morrowlake {

namespace {


ClaudeHookInstaller hookInstaller(const PrivacySettingsPane::Options& options) {
    if (options.hookInstaller) return *options.hookInstaller;
    return ClaudeHookInstaller(AppPaths::claudeSettingsURL(), ClaudeHookInstaller::bundledScriptURL(), true);
}

}  // namespace

PrivacySettingsPane::PrivacySettingsPane(PrivacyPaneModel& model, ClearHistoryMenu* clearHistory, QWidget* parent)
    : PrivacySettingsPane(model, clearHistory, Options{}, parent) {}

PrivacySettingsPane::PrivacySettingsPane(PrivacyPaneModel& model, ClearHistoryMenu* clearHistory, Options options,
                                         QWidget* parent)
    : SettingsForm({}, parent),
      model(model),
      exportSession(std::make_shared<ExportModel>(model.exporting.now())),
      hookState(hookInstaller(options)),
      options_(std::move(options)) {
    auto* stays = new SettingsSection(qtText("Your activity stays on this computer"));
    auto* promise = new WrapLabel("No screenshots. No file contents. Morrowlake never uploads your activity history.");
    promise->setFont(TextStyle::font(TextStyle::callout));
    stays->addRow(promise);
    stays->addRow(new SettingsFootnote(qtText(DatabaseWording::storage)));
    // Where the desktop had no keyring and the person chose the file instead.
    auto* keyFile = new SettingsFootnote(QString::fromUtf8(keyFileFootnote));
    keyFile->setObjectName("privacy-key-file");
    stays->addRow(keyFile);
    keyFile->setVisible(model.keyKeptInFile());
    connect(&model, &PrivacyPaneModel::changed, keyFile, [keyFile, &model] { keyFile->setVisible(model.keyKeptInFile()); });

    auto* stores = new SettingsSection("What Morrowlake stores");
    stores->addRow(new SettingsFootnote(qtText(metadataFootnote)));
    auto* location = new QLabel(QString::fromStdString(model.paths().container().string()));
    location->setTextFormat(Qt::PlainText);
    QWidget* locationRow = labelledValue("Location", location, stores);
    const QFont mono = TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced);
    for (QLabel* label : locationRow->findChildren<QLabel*>()) label->setFont(mono);
    stores->addRow(locationRow);
    stores->addRow(new SettingsFootnote(
        "Agent access is off by default. If you turn it on, tools you connect can read this local history and "
        "may send it elsewhere."));

    // Its result line stays: nothing closes after an export here.
    auto* exporting = new SettingsSection("Export");
    export_ = new ExportControls(exportSession, model.exporting, [] {}, options_.savePanel);
    exporting->addRow(export_);

    auto* clearing = new SettingsSection("Clear history");
    clear_ = clearHistory;
    clearing->addRow(clear_);
    clearing->addRow(new SettingsFootnote(
        "Remove a recent period or all captured activity while keeping your settings and trackers."));

    auto* erasing = new SettingsSection("Erase");
    erase_ = settingsButton(QString::fromUtf8("Erase everything…"),
                            {"erase-everything", "Erase everything Morrowlake has stored", {}, {}}, erasing);
    destructiveStyle(erase_);
    erasing->addRow(erase_);
    message_ = new SettingsFootnote(QString());
    erasing->addRow(message_);
    restart_ = settingsButton("Restart Morrowlake",
                              {"restart-after-erase", "Restart Morrowlake to resume capture", {}, {}}, erasing);
    erasing->addRow(restart_);
    erasing->addRow(new SettingsFootnote(eraseFootnote));
    appendSections({stays, stores, exporting, clearing, erasing});
    redraw();
    connect(&model, &PrivacyPaneModel::changed, this, [this] { redraw(); });
    connect(erase_, &QPushButton::clicked, this, &PrivacySettingsPane::askToErase);
    connect(restart_, &QPushButton::clicked, this, [this] { this->model.relaunch(); });
}

PrivacySettingsPane::~PrivacySettingsPane() = default;

std::string PrivacySettingsPane::eraseDescription() const {
    EraseConfirmation::Inputs inputs{eraseItems,
                                     hookState.status,
                                     model.access.token.get().has_value() || keyringToken_,
                                     model.paths().container(),
                                     hookState.installer.settingsURL(),
                                     QDir::homePath().toStdString()};
    return std::string(EraseConfirmation::description(inputs));
}

void PrivacySettingsPane::askToErase() {
    eraseItems = EraseEverything::existingItems(model.paths());
    // The box holds a token only once the Access pane or a server loaded it: ask the keyring
    // too, without ever making one.
    auto stored = [](AccessTokenProviding& tokens) { return tokens.token().has_value(); };
    PaneRules::start(this, model.access.offMainActor(std::move(stored)), [this](bool found) {
        keyringToken_ = found;
        confirmsErase = true;
        presentDialog();
    });
}

void PrivacySettingsPane::presentDialog() {
    if (Confirmation* shown = std::exchange(dialog_, nullptr)) shown->withdraw();
    const Confirmation::Content content{EraseConfirmation::title, QString::fromStdString(eraseDescription()),
                                        "Erase and restart"};
    dialog_ = Confirmation::ask(this, content, [this](Confirmation::Answer answer) {
        dialog_ = nullptr;
        confirmsErase = false;
        // Not the pane's task: the erase goes on when the settings window closes.
        if (answer == Confirmation::Answer::confirm) MainTask<void>::startDetached(erase());
    });
    if (dialog_) dialog_->confirmButton()->setObjectName("erase-confirm");
}

MainTask<void> PrivacySettingsPane::erase() { return eraseFor(QPointer<PrivacySettingsPane>(this), &model); }

MainTask<void> PrivacySettingsPane::eraseFor(QPointer<PrivacySettingsPane> pane, const PrivacyPaneModel* model) {
    std::string text = co_await model->eraseEverythingAndRelaunch();
    if (!pane) co_return;
    pane->eraseMessage = std::move(text);
    pane->redraw();
}

void PrivacySettingsPane::redraw() {
    message_->setText(eraseMessage ? QString::fromStdString(*eraseMessage) : QString());
    message_->setVisible(eraseMessage.has_value());
    restart_->setVisible(model.requiresRelaunch());
}

}  // namespace morrowlake

#include "App/UI/Controls/AccessQuickSwitch.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "Access/AccessLogStore.hpp"
#include "Access/MCPTools.hpp"
#include "App/Access/AccessBox.hpp"
#include "App/Features/Settings/Access/AccessPaneModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "App/UI/Controls/ToggleSwitch.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/Pasteboard.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "Core/Foundation/Log.hpp"
#include "Core/Presentation/AccessConfirmation.hpp"
#include "Core/Presentation/AccessSnippets.hpp"

namespace morrowlake {
namespace {


// The save and the access-log read after it; lives on when the view goes.
MainTask<void> write(AccessPaneModel& model, bool enabled, QPointer<AccessQuickSwitch> view,
                     std::function<void(std::optional<std::string>)> done) {
    std::optional<std::string> failure = co_await model.setEnabled(enabled);
    if (view) done(std::move(failure));
}

}  // namespace

AccessQuickSwitch::AccessQuickSwitch(AccessPaneModel& model, std::function<void()> openSettings, QWidget* parent)
    : AccessQuickSwitch(model, std::move(openSettings), AccessHelper::path(), parent) {}

AccessQuickSwitch::AccessQuickSwitch(AccessPaneModel& model, std::function<void()> openSettings,
                                     std::optional<std::string> helperPath, QWidget* parent)
    : QWidget(parent), model_(model), openSettings_(std::move(openSettings)), helperPath_(std::move(helperPath)) {
    setFont(TextStyle::font(TextStyle::callout));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    settingsButton_ = new QToolButton(this);
    settingsButton_->setObjectName("sidebar-access-settings");
    settingsButton_->setAutoRaise(true);
    settingsButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    settingsButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    settingsButton_->setToolTip(qtText("Open Settings › Access"));
    settingsButton_->setAccessibleName("Agent access settings");
    settingsButton_->setStyleSheet("QToolButton { text-align: left; border: none; }");
    foregroundStyle(settingsButton_, Appearance::Label::secondary);
    connect(settingsButton_, &QToolButton::clicked, this, [this] {
        if (openSettings_) openSettings_();
    });
    switch_ = new ToggleSwitch(this);
    switch_->setObjectName("sidebar-access-enabled");
    connect(switch_, &ToggleSwitch::clicked, this, [this] { setEnabledValue(!enabled()); });
    first->addWidget(settingsButton_, 1);
    first->addWidget(switch_);
    stack->addLayout(first);

    secondRow_ = new QWidget(this);
    secondLayout_ = new QVBoxLayout(secondRow_);
    secondLayout_->setContentsMargins(26, 0, 0, 0);
    secondLayout_->setSpacing(4);
    secondLayout_->setAlignment(Qt::AlignLeft);
    // Wraps onto every line it needs at the sidebar's width, never cut.
    caption_ = new WrapLabel({}, secondRow_);
    caption_->setObjectName("sidebar-access-caption");
    caption_->setFont(TextStyle::font(TextStyle::caption));
    foregroundStyle(caption_, Appearance::Label::secondary);
    secondLayout_->addWidget(caption_);
    stack->addWidget(secondRow_);
    // What failed, under the switch that was flipped: it shows with access off too.
    failure_ = new MessageLine(MessageLine::Kind::error, TextStyle::font(TextStyle::caption), this);
    failure_->setObjectName("sidebar-access-failure");
    failure_->setContentsMargins(26, 0, 0, 0);
    stack->addWidget(failure_);

    connect(&model_.settings, &StoredSettings::changed, this, [this] { refresh(); });
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { refresh(); });
    refresh();
}

bool AccessQuickSwitch::enabled() const { return model_.access().enabled; }

void AccessQuickSwitch::setEnabledValue(bool value) {
    if (writing_ || value == enabled()) return;
    // One write at a time: a late owner confirmation must not undo a later "off".
    writing_ = true;
    failure_->say(std::nullopt);
    refresh();
    QPointer<AccessQuickSwitch> self(this);
    MainTask<void>::startDetached(write(model_, value, self, [self](std::optional<std::string> failure) {
        self->writing_ = false;
        self->failure_->say(failure);
        self->refresh();
    }));
}

void AccessQuickSwitch::refresh() {
    const ExternalAccessSettings& access = model_.access();
    const AccessSwitchWording wording(access);
    const QString title = qtText(wording.title);
    settingsButton_->setText(title);
    const QColor tint = access.enabled ? Theme::of(this).accent.sRGB() : Appearance::label(Appearance::Label::secondary);
    settingsButton_->setIcon(SymbolIcon::icon("antenna.radiowaves.left.and.right", tint));
    switch_->setOn(access.enabled);
    switch_->setEnabled(!writing_);
    switch_->setAccessibleName(title);
    switch_->setToolTip(qtText(wording.detail));
    switch_->setAccessibleDescription(qtText(wording.detail));

    secondRow_->setVisible(access.enabled);
    const bool wantsPrompt = access.enabled && wording.promptTitle && helperPath_;
    if (wantsPrompt && !prompt_) {
        promptText_ = QString::fromStdString(AccessSnippets::agentPrompt(*helperPath_, MCPTools::overview().name,
                                                                               model_.dataFolder()));
        prompt_ = promptButton(qtText(*wording.promptTitle), promptText_);
        secondLayout_->insertWidget(0, prompt_);
    }
    if (prompt_) {
        prompt_->setVisible(wantsPrompt);
        if (wording.promptTitle) prompt_->setProperty("title", qtText(*wording.promptTitle));
        const bool done = copied_;
        prompt_->setText(done ? qtText(AccessSwitchWording::copiedTitle) : prompt_->property("title").toString());
        prompt_->setIcon(SymbolIcon::icon(done ? "checkmark" : "doc.on.doc",
                                          [] { return Appearance::label(Appearance::Label::primary); }));
    }
    caption_->setVisible(wording.caption.has_value());
    caption_->setText(wording.caption ? qtText(*wording.caption) : QString());
}

QToolButton* AccessQuickSwitch::promptButton(const QString& title, const QString& prompt) {
    auto* button = new QToolButton(secondRow_);
    button->setObjectName("sidebar-access-prompt");
    button->setProperty("title", title);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(TextStyle::font(TextStyle::subheadline));
    button->setToolTip(qtText(AccessSwitchWording::promptHelp));
    button->setAccessibleDescription(qtText(AccessSwitchWording::promptHelp));
    connect(button, &QToolButton::clicked, this, [this, prompt] {
        Pasteboard::copy(prompt);
        setCopied(true);
    });
    return button;
}

void AccessQuickSwitch::setCopied(bool value) {
    copied_ = value;
    refresh();
    // Keyed by the flag: a second click while "Copied" shows starts nothing new.
    copiedReset_.start(copied_, [this](bool copied, KeyedTask<bool>::Run run) -> MainTask<void> {
        if (!copied) co_return;
        auto elapsed = std::make_shared<MainEvent>();
        MainThread::after(std::chrono::seconds(2), [elapsed] { elapsed->set(); });
        co_await elapsed->wait();
        if (run.isCurrent()) setCopied(false);
    });
}

}  // namespace morrowlake

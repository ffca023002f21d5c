#include "App/UI/Settings/SettingsView.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

#include <coroutine>
#include <utility>

#include "App/Features/Settings/PaneRules.hpp"
#include "App/Model/AppModel.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/UI/Design/Typography.hpp"
#include "App/UI/Kit/Accessibility.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/MessageLine.hpp"
#include "App/UI/Kit/WrapLabel.hpp"
#include "App/UI/Settings/AboutSettingsPane.hpp"
#include "App/UI/Settings/AccessSettingsPane.hpp"
#include "App/UI/Settings/CaptureSettingsPane.hpp"
#include "App/UI/Settings/GeneralSettingsPane.hpp"
#include "App/UI/Settings/PrivacySettingsPane.hpp"
#include "App/UI/Settings/RetentionSettingsPane.hpp"
#include "App/UI/Settings/SettingsForm.hpp"
#include "App/UI/Settings/UpdateSettingsPane.hpp"
#include "App/UI/Snapshot/SnapshotDriver.hpp"

namespace morrowlake {

namespace {

constexpr int tabInset = 16;
constexpr int standardSpacing = 8;

int indexOf(SettingsPane pane) {
    for (std::size_t index = 0; index < allSettingsPanes.size(); ++index)
        if (allSettingsPanes[index] == pane) return static_cast<int>(index);
    return 0;
}

}  // namespace

// One polling task's end and its sleep. A cancelled sleep resumes at once, so a replaced task
// ends on the next turn of the loop instead of sleeping out its interval.
struct SettingsView::Run : std::enable_shared_from_this<Run> {
    MainEvent ended;
    bool cancelled = false;
    std::coroutine_handle<> sleeping;

    void cancel() {
        cancelled = true;
        if (auto waiter = std::exchange(sleeping, {})) detail::resumeOnMainLoop(waiter);
    }

    // Holds the run by plain pointer (the task's frame owns it), so the awaiter has nothing to
    // destroy; the timer holds it weakly.
    struct Sleep {
        Run* run;
        std::chrono::milliseconds interval;

        bool await_ready() const noexcept { return run->cancelled; }
        void await_suspend(std::coroutine_handle<> waiter) {
            run->sleeping = waiter;
            MainThread::after(interval, [weak = run->weak_from_this()] {
                auto alive = weak.lock();
                if (!alive) return;
                if (auto sleeper = std::exchange(alive->sleeping, {})) sleeper.resume();
            });
        }
        void await_resume() const noexcept {}
    };
};

SettingsView::SettingsView(AppModel& model, QWidget* parent) : SettingsView(model, Polling{}, makePane, parent) {}

SettingsView::SettingsView(AppModel& model, Polling polling, PaneFactory panes, QWidget* parent)
    : QWidget(parent),
      model(model),
      polling_(std::make_shared<const Polling>(std::move(polling))),
      panes_(panes ? std::move(panes) : PaneFactory(makePane)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(tabInset, tabInset, tabInset, tabInset);
    tabs_ = new QTabBar(this);
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->setFocusPolicy(Qt::TabFocus);
    for (SettingsPane pane : allSettingsPanes) tabs_->addTab(QString::fromUtf8(title(pane)));
    Accessibility{{}, "Settings category", {}, {}}.applyTo(tabs_);
    tabRow->addStretch(1);
    tabRow->addWidget(tabs_);
    tabRow->addStretch(1);
    layout->addLayout(tabRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    foregroundStyle(divider, Appearance::Label::quaternary);
    layout->addWidget(divider);

    error_ = new MessageLine(MessageLine::Kind::error, font(), this);
    error_->setContentsMargins(standardSpacing, standardSpacing, standardSpacing, standardSpacing);
    Accessibility{"settings-error", {}, {}, {}}.applyTo(error_);
    layout->addWidget(error_);

    paneSlot_ = new QVBoxLayout;
    paneSlot_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(paneSlot_, 1);

    showError();
    showSelectedPane();

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(allSettingsPanes.size())) setPane(allSettingsPanes[index]);
    });
    connect(&model.navigator, &Navigator::changed, this, [this](Navigator::Field field) {
        if (field == Navigator::Field::settingsPane) showSelectedPane();
    });
    connect(&model, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::settingsError) showError();
        if (field == AppModel::Field::isPresentationVisible && isVisible()) startPolling();
    });
    // Only a change of the forced pane moves the selection; clearing it keeps what is shown.
    connect(&SnapshotDriver::shared(), &SnapshotDriver::changed, this, [this](SnapshotDriver::Field field) {
        if (field != SnapshotDriver::Field::forcedSettingsPane) return;
        if (const auto& forced = SnapshotDriver::shared().forcedSettingsPane.get()) setPane(*forced);
    });
}

SettingsView::~SettingsView() = default;

SettingsPane SettingsView::pane() const { return model.navigator.settingsPane; }

void SettingsView::setPane(SettingsPane pane) {
    if (model.navigator.settingsPane.get() == pane) return;
    model.navigator.settingsPane = pane;
}

QWidget* SettingsView::makePane(SettingsPane pane, AppModel& model) {
    switch (pane) {
        case SettingsPane::general: return new GeneralSettingsPane(model);
        case SettingsPane::capture: return new CaptureSettingsPane(model);
        case SettingsPane::retention: return new RetentionSettingsPane(model);
        case SettingsPane::updates: return new UpdateSettingsPane(model);
        case SettingsPane::access: return new AccessSettingsPane(model);
        case SettingsPane::privacy: return new PrivacySettingsPane(model);
        case SettingsPane::about: return new AboutSettingsPane(model);
    }
    return new SettingsForm({});
}

bool SettingsView::isPolling() const { return lastRun_ && !lastRun_->ended.isSet(); }

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startPolling();
}

void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    permissionTask_.cancel();
}

void SettingsView::showSelectedPane() {
    const SettingsPane wanted = model.navigator.settingsPane;
    PaneRules::quietly(tabs_, [wanted](QTabBar* tabs) { tabs->setCurrentIndex(indexOf(wanted)); });
    if (shown_ && shownPane_ == wanted) return;
    // A pane lives only while it is selected; it goes on the next turn, since the change may
    // come from one of its own controls.
    if (shown_) {
        shown_->hide();
        paneSlot_->removeWidget(shown_);
        shown_->deleteLater();
    }
    shown_ = panes_(wanted, model);
    shownPane_ = wanted;
    shown_->setParent(this);
    paneSlot_->addWidget(shown_, 1);
    shown_->show();
}

void SettingsView::showError() {
    error_->say(model.settingsError());
}

void SettingsView::startPolling() {
    std::shared_ptr<Run> previous = lastRun_;
    auto run = std::make_shared<Run>();
    AppModel* owner = &model;
    std::shared_ptr<const Polling> polling = polling_;
    const bool started = permissionTask_.start(
        model.isPresentationVisible(), [owner, polling, previous, run](bool, KeyedTask<bool>::Run keyed) {
            return poll(owner, polling, previous, run, std::move(keyed));
        });
    if (started) lastRun_ = std::move(run);
}

MainTask<void> SettingsView::poll(AppModel* model, std::shared_ptr<const Polling> polling,
                                  std::shared_ptr<Run> previous, std::shared_ptr<Run> run,
                                  KeyedTask<bool>::Run keyed) {
    keyed.handle().onCancel([weak = std::weak_ptr<Run>(run)] {
        if (auto alive = weak.lock()) alive->cancel();
    });
    // One permission refresh at a time: a replaced task ends its call before this one starts.
    if (previous && !previous->ended.isSet()) co_await previous->ended.wait();
    if (!keyed.isCurrent()) {
        run->ended.set();
        co_return;
    }
    try {
        co_await pollSteps(model, std::move(polling), run.get(), keyed);
    } catch (...) {
        Log::app().failure("Permission polling stopped", std::current_exception());
    }
    run->ended.set();
}

MainTask<void> SettingsView::pollSteps(AppModel* model, std::shared_ptr<const Polling> polling, Run* run,
                                       KeyedTask<bool>::Run keyed) {
    MainTask<void> started = polling->bootstrap ? polling->bootstrap() : model->bootstrap();
    co_await std::move(started);
    if (!keyed.isCurrent() || !model->isPresentationVisible()) co_return;
    while (true) {
        MainTask<void> refreshed =
            polling->refreshPermissionsIfChanged ? polling->refreshPermissionsIfChanged() : model->refreshPermissionsIfChanged();
        co_await std::move(refreshed);
        if (!keyed.isCurrent()) co_return;
        co_await Run::Sleep{run, polling->interval};
        if (!keyed.isCurrent()) co_return;
    }
}

}  // namespace morrowlake

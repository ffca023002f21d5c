#include "App/Features/Onboarding/OnboardingModel.hpp"

#include <QPointer>
#include <QUuid>

#include <exception>
#include <filesystem>
#include <system_error>
#include <variant>

#include "App/Shell/ServiceThreads.hpp"
#include "App/Startup/Permissions.hpp"
#include "App/Startup/WatchedFolderReview.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

namespace {

// Log lines with arguments are built outside coroutine bodies.
void logFinished(const Logger& log, std::size_t roots) {
    log.notice("Onboarding finished: %{public}ld root(s)", {static_cast<int64_t>(roots)});
}

void logPlanFailed(const Logger& log, const std::string& message) {
    log.error("Could not plan the Claude hook change: %{private}s", {message});
}

bool existsAt(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

}  // namespace

OnboardingModel::OnboardingModel(OnboardingHost& host, ClaudeHookInstaller installer, CodexDetector codex,
                                 LoginItemClient loginItem, AccessibilityTest accessibilityGranted)
    : id_(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()),
      host_(&host),
      hostAlive_(dynamic_cast<QObject*>(&host)),
      guarded_(hostAlive_ != nullptr),
      installer_(std::move(installer)),
      codex_(std::move(codex)),
      loginItem_(std::move(loginItem)),
      accessibilityGranted_(std::move(accessibilityGranted)) {
    const Settings& settings = host.settings();
    OnboardingProgress first;
    first.step = OnboardingStep::welcome;
    first.folders = OnboardingProgress::foldersFor(Settings::suggestedRoots(), settings.roots,
                                                   OnboardingProgress::preselectedRoots(settings));
    // A first run offers to start at login whatever the item says now; a repeated one starts
    // from the item as it is.
    if (settings.onboardingCompleted)
        first.launchAtLogin = loginItem_.isRegistered ? loginItem_.isRegistered() : loginItem_.isEnabled();
    else
        first.launchAtLogin = true;
    first.codexWatchingEnabled = settings.codexWatchingEnabled;
    first.captureEnabled = settings.captureEnabled;
    progress_ = first;
    // The Accessibility answer arrives once its probe returns.
    refreshPermissions();
    refreshAgents();
}

OnboardingModel::~OnboardingModel() = default;

void OnboardingModel::advance() {
    if (isFinishing_) return;
    OnboardingProgress next = progress_;
    next.advance();
    progress_ = next;
    stepChanged();
}

void OnboardingModel::retreat() {
    if (isFinishing_) return;
    OnboardingProgress next = progress_;
    next.retreat();
    progress_ = next;
    stepChanged();
}

void OnboardingModel::skip() {
    if (isFinishing_) return;
    OnboardingProgress next = progress_;
    next.skip();
    progress_ = next;
    stepChanged();
}

void OnboardingModel::stepChanged() {
    refreshPermissions();
    if (progress_->step == OnboardingStep::accessibility)
        startAccessibilityPoll();
    else
        cancelAccessibilityPoll();
    if (progress_->step == OnboardingStep::agents) refreshAgents();
}

void OnboardingModel::refreshPermissions() {
    if (accessibilityGranted_ || host()) {
        ++probesRunning_;
        MainTask<void>::startDetached(probeAccessibility(QPointer<OnboardingModel>(this), ++probeGeneration_));
    }
    if (!host()) return;
    OnboardingProgress next = progress_;
    next.captureEnabled = host()->settings().captureEnabled;
    progress_ = next;
}

MainTask<void> OnboardingModel::probeAccessibility(QPointer<OnboardingModel> self, uint64_t generation) {
    if (!self) co_return;
    std::optional<MainTask<bool>> asking;
    if (self->accessibilityGranted_)
        asking.emplace(self->accessibilityGranted_());
    else if (self->host())
        asking.emplace(self->host()->isAccessibilityTrusted());
    std::optional<bool> granted;
    std::exception_ptr failure;
    if (asking) {
        try {
            granted = co_await std::move(*asking);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) Logger("app").failure("Could not check X11 window access", failure);
    if (self) self->probeEnded(generation, granted);
}

void OnboardingModel::probeEnded(uint64_t generation, std::optional<bool> granted) {
    --probesRunning_;
    if (generation != probeGeneration_ || !granted) return;
    OnboardingProgress next = progress_;
    next.accessibilityGranted = *granted;
    progress_ = next;
}

void OnboardingModel::startAccessibilityPoll() {
    if (accessibilityPoll_) return;
    if (host() && !host()->isPresentationVisible()) return;
    refreshPermissions();
    auto* timer = new QTimer(this);  // goes with this model
    timer->setTimerType(Qt::CoarseTimer);
    timer->setInterval(accessibilityPollInterval);
    connect(timer, &QTimer::timeout, this, &OnboardingModel::pollTick);
    timer->start();
    accessibilityPoll_ = timer;
    Q_EMIT changed(Field::accessibilityPoll);
}

void OnboardingModel::presentationVisibilityChanged() {
    if (host() && host()->isPresentationVisible() && progress().step == OnboardingStep::accessibility)
        startAccessibilityPoll();
    else
        cancelAccessibilityPoll();
}

void OnboardingModel::pollTick() {
    // A probe still out (the display is slow) is waited for, not joined by another.
    if (probesRunning_ > 0) return;
    inPollTick_ = true;
    refreshPermissions();
    inPollTick_ = false;
}

void OnboardingModel::cancelAccessibilityPoll() {
    if (!accessibilityPoll_) return;
    QTimer* timer = accessibilityPoll_;
    accessibilityPoll_ = nullptr;
    timer->stop();
    // An observer of the tick's refresh may stop the poll from inside the timer's own signal.
    if (inPollTick_)
        timer->deleteLater();
    else
        delete timer;
    Q_EMIT changed(Field::accessibilityPoll);
}

void OnboardingModel::refreshAgents() {
    claudeStatus_ = installer_.status();
    OnboardingProgress next = progress_;
    next.claudeDetected = existsAt(installer_.settingsURL().parent_path());
    next.claudeHookInstalled = claudeStatus_->isInstalled();
    // The folder capture reads: a custom sessions folder counts as Codex being there.
    std::filesystem::path sessions =
        host() ? host()->settings().codexSessionsURL(codex_.sessionsDirectory()) : codex_.sessionsDirectory();
    next.codexDetected = OnboardingProgress::isDirectory(sessions.string());
    if (!next.codexDetected) next.codexWatchingEnabled = false;
    progress_ = next;
}

void OnboardingModel::setFolder(const std::string& path, bool selected) {
    OnboardingProgress next = progress_;
    next.setFolder(path, selected);
    progress_ = next;
}

MainTask<void> OnboardingModel::addFolders() {
    if (!host()) co_return;
    QPointer<OnboardingModel> self(this);
    // Named: g++ 12 may destroy a temporary inside a co_await expression twice.
    MainTask<std::vector<std::filesystem::path>> choosing = WatchedFolderReview::choose(host()->threads().blocking());
    std::vector<std::filesystem::path> chosen = co_await std::move(choosing);
    if (!self || chosen.empty()) co_return;
    OnboardingProgress next = self->progress_;
    for (const std::filesystem::path& folder : chosen) next.addFolder(folder.string());
    self->progress_ = next;
}

void OnboardingModel::prepareHookChange() {
    try {
        pendingHookChange_ = installer_.plannedChange(true);
    } catch (...) {
        std::string message = describe(std::current_exception());
        hookMessage_ = message;
        logPlanFailed(log_, message);
        return;
    }
    hookMessage_.reset();
}

void OnboardingModel::installHook() {
    if (!pendingHookChange_) return;
    ClaudeHookChange reviewed = *pendingHookChange_.get();
    pendingHookChange_.reset();
    const bool existed = installer_.settingsFileExists();
    std::variant<ClaudeHookStatus, ClaudeHookChange> outcome;
    try {
        outcome = installer_.install(reviewed);
    } catch (...) {
        log_.failure("Could not install the Claude hook", std::current_exception());
        hookMessage_ = describe(std::current_exception());
        OnboardingProgress next = progress_;
        next.claudeHookInstalled = false;
        progress_ = next;
        return;
    }
    if (auto* fresh = std::get_if<ClaudeHookChange>(&outcome)) {
        // The file moved on since the review: what it would take now goes under review.
        pendingHookChange_ = *fresh;
        return;
    }
    claudeStatus_ = std::get<ClaudeHookStatus>(outcome);
    OnboardingProgress next = progress_;
    next.claudeHookInstalled = true;
    progress_ = next;
    hookMessage_ = OnboardingSteps::claudeHookInstalledMessage(!existed);
}

MainTask<bool> OnboardingModel::finish() {
    if (isFinishing_ || !host()) co_return false;
    isFinishing_ = true;
    cancelAccessibilityPoll();
    refreshPermissions();
    finishError_.reset();
    loginItemMessage_.reset();

    // The saved setting says what the system reports, not what was asked.
    const bool enabledBefore = loginItem_.isEnabled();
    const bool registeredBefore = loginItem_.isRegistered ? loginItem_.isRegistered() : loginItem_.isEnabled();
    const bool wanted = progress_->launchAtLogin;
    if (registeredBefore != wanted || (wanted && !enabledBefore)) loginItemMessage_ = loginItem_.setEnabled(wanted);
    const bool enabledAfter = loginItem_.isEnabled();
    OnboardingProgress chosen = progress_;
    chosen.launchAtLogin = enabledAfter;
    if (!loginItemMessage_ && enabledAfter != wanted)
        loginItemMessage_ = std::optional<std::string>(LoginItem::notApplied);

    OnboardingHost* model = host();
    QPointer<QObject> alive = hostAlive_;
    const bool guarded = guarded_;
    MainTask<bool> saving = model->updateSettingsAndRestart([chosen](Settings& settings) { chosen.apply(settings); });
    const bool saved = co_await std::move(saving);
    if (saved) {
        OnboardingProgress next = progress_;
        next.launchAtLogin = enabledAfter;
        progress_ = next;
        logFinished(log_, chosen.selectedFolders().size());
    } else {
        std::string error = "Setup could not be saved. Your choices are still here; try Finish setup again.";
        if ((!guarded || alive) && model->settingsError()) error += " " + *model->settingsError();
        const bool registeredNow = loginItem_.isRegistered ? loginItem_.isRegistered() : loginItem_.isEnabled();
        if (loginItem_.isEnabled() != enabledBefore || registeredNow != registeredBefore) {
            if (std::optional<std::string> undo = loginItem_.setEnabled(registeredBefore))
                error += " The login-item change could not be undone: " + *undo;
        }
        finishError_ = std::optional<std::string>(error);
    }
    isFinishing_ = false;
    co_return saved;
}

}  // namespace morrowlake

#include "Collectors/Window/WindowCollector.hpp"

#include "Core/CaptureRules/HiddenReason.hpp"
#include "Core/CaptureRules/URLSanitizer.hpp"
#include "Core/Concurrency/TimerLoop.hpp"
#include "Core/Settings/Defaults.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>

#include <cassert>
#include <cmath>
#include <exception>

namespace morrowlake {

double WindowCollector::clampedPollSeconds(double seconds) {
    if (std::isnan(seconds)) return Defaults::windowPollRange.lowerBound;
    return Defaults::windowPollRange.clamp(seconds);
}

WindowCollector::WindowCollector(ActorContext context, std::shared_ptr<WindowProvider> provider,
                                 std::shared_ptr<EventStore> store, const Settings& settings,
                                 std::shared_ptr<SessionActivityProvider> activity, std::shared_ptr<const Clock> clock)
    : Actor(std::move(context)), provider_(std::move(provider)), store_(std::move(store)), clock_(std::move(clock)),
      activity_(std::move(activity)), deduper_(settings.windowDeduper()),
      pollSeconds_(clampedPollSeconds(settings.windowPollSeconds)), sessionActive_(activity_ == nullptr),
      log_(Log::collectors()) {}

WindowCollector::~WindowCollector() {
    // The tasks hold us weakly and would end at their next wake; ending them now frees a stream
    // waiter at once. Handles are used on the strand only.
    if (!pollTask_ && !activityTask_) return;
    asio::post(strand(), [poll = pollTask_, activity = activityTask_] {
        if (poll) poll->cancel();
        if (activity) activity->cancel();
    });
}

asio::awaitable<CollectorStatus> WindowCollector::status() {
    return onStrand([](Self self) -> asio::awaitable<CollectorStatus> { co_return self->status_; }(shared_from_this()));
}

asio::awaitable<bool> WindowCollector::isSessionActive() {
    return onStrand([](Self self) -> asio::awaitable<bool> { co_return self->sessionActive_; }(shared_from_this()));
}

asio::awaitable<double> WindowCollector::pollSeconds() {
    return onStrand([](Self self) -> asio::awaitable<double> { co_return self->pollSeconds_; }(shared_from_this()));
}

asio::awaitable<void> WindowCollector::start() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        if (self->runID_) co_return;
        uint64_t run = ++self->nextRunID_;
        self->runID_ = run;
        self->raiseGeneration();
        self->deduper_.reset();
        if (self->activity_) {
            bool active = co_await self->activity_->isActiveNow();
            if (self->runID_ != run) co_return;  // stopped or restarted meanwhile
            self->sessionActive_ = active;
            self->startActivityTask(run);
        }
        self->updatePollingTask();
        co_await self->refreshPermissionBody();
    }(shared_from_this()));
}

asio::awaitable<void> WindowCollector::stop() {
    return onStrand([](Self self) -> asio::awaitable<void> {
        self->runID_.reset();
        self->raiseGeneration();
        if (self->pollTask_) self->pollTask_->cancel();
        self->pollTask_.reset();
        if (self->activityTask_) self->activityTask_->cancel();
        self->activityTask_.reset();
        self->deduper_.reset();
        self->status_ = CollectorStatus::makeStopped();
        co_return;
    }(shared_from_this()));
}

asio::awaitable<void> WindowCollector::setPaused(bool paused) {
    return onStrand([](Self self, bool paused) -> asio::awaitable<void> {
        if (paused == self->paused_) co_return;
        self->paused_ = paused;
        self->raiseGeneration();
        if (paused) self->deduper_.reset();
        self->updatePollingTask();
    }(shared_from_this(), paused));
}

asio::awaitable<void> WindowCollector::setSessionActive(bool active) {
    return onStrand([](Self self, bool active) -> asio::awaitable<void> {
        if (active == self->sessionActive_) co_return;
        self->sessionActive_ = active;
        self->raiseGeneration();
        if (!active) self->deduper_.reset();
        self->updatePollingTask();
    }(shared_from_this(), active));
}

asio::awaitable<void> WindowCollector::apply(Settings settings) {
    return onStrand([](Self self, Settings settings) -> asio::awaitable<void> {
        self->raiseGeneration();
        self->pollSeconds_ = clampedPollSeconds(settings.windowPollSeconds);
        self->deduper_.setRules(settings.ignoreRules());
        const IgnoreRules& rules = self->deduper_.rules();
        self->log_.notice(
            "Always ignore: %{public}ld app(s), %{public}ld site(s), %{public}ld keyword(s), %{public}ld folder(s), "
            "private browsing %{public}s",
            {static_cast<long>(rules.bundleIDs().size()), static_cast<long>(rules.domains().size()),
             static_cast<long>(rules.titleKeywords().size()), static_cast<long>(rules.folders().size()),
             rules.ignoresPrivateBrowsing() ? "on" : "off"});
        co_return;
    }(shared_from_this(), std::move(settings)));
}

void WindowCollector::startActivityTask(uint64_t runID) {
    assert(isOnStrand());
    if (activityTask_) activityTask_->cancel();
    TaskHandle handle;
    activityTask_ = handle;
    asio::co_spawn(strand(), followActivity(weak_from_this(), handle, activity_, runID), asio::detached);
}

asio::awaitable<void> WindowCollector::followActivity(std::weak_ptr<WindowCollector> weak, TaskHandle handle,
                                                      std::shared_ptr<SessionActivityProvider> activity,
                                                      uint64_t runID) {
    if (handle.isCancelled()) co_return;
    LatestStream<bool> stream = co_await activity->activityStream();
    activity.reset();  // the provider's feed holds this frame while it waits: no cycle through it
    handle.onCancel(stream.cancellation());
    while (!handle.isCancelled()) {
        std::optional<bool> value = co_await stream.next();
        if (!value || handle.isCancelled()) co_return;
        auto self = weak.lock();
        if (!self) co_return;
        if (self->runID_ != runID) continue;
        if (*value == self->sessionActive_) continue;
        self->sessionActive_ = *value;
        self->raiseGeneration();
        if (!*value) self->deduper_.reset();
        self->updatePollingTask();
    }
}

void WindowCollector::updatePollingTask() {
    assert(isOnStrand());
    if (!runID_ || paused_ || !sessionActive_) {
        if (pollTask_) pollTask_->cancel();
        pollTask_.reset();
        return;
    }
    if (pollTask_) return;
    std::weak_ptr<WindowCollector> weak = weak_from_this();
    auto period = [weak] {
        auto self = weak.lock();
        return self ? self->pollSeconds_ : Defaults::windowPollSeconds;
    };
    auto pass = [](Self self) -> asio::awaitable<void> { co_await self->pollOnceBody(); };
    pollTask_ = TimerLoop<WindowCollector>::start(strand(), *context().timers, weak, period, pass);
}

bool WindowCollector::canRecord(uint64_t generation) const {
    // A cancelled poll task always comes with a raised generation.
    return runID_ && generation_ == generation && !paused_ && sessionActive_;
}

asio::awaitable<bool> WindowCollector::refreshPermission() {
    return onStrand([](Self self) -> asio::awaitable<bool> {
        co_return co_await self->refreshPermissionBody();
    }(shared_from_this()));
}

asio::awaitable<bool> WindowCollector::refreshPermissionBody() {
    if (!runID_) co_return false;
    uint64_t run = *runID_;
    uint64_t revision = ++permissionRevision_;
    bool granted = co_await provider_->isPermitted();
    if (runID_ != run || permissionRevision_ != revision) co_return false;  // stale: a newer check decides
    if (granted) {
        status_ = CollectorStatus::makeRunning(provider_->sourceText());
        co_return true;
    }
    // The provider names what is missing: X11 window access on X11, the compositor's part on Wayland.
    std::string what = provider_->missingPermissionText();
    CollectorStatus missing = CollectorStatus::makeMissingPermission(what);
    if (status_ != missing) {
        if (what == missingPermissionText) log_.notice("No X11 window access; window titles are not captured");
        else log_.notice("Window titles are not captured: they need %{public}s", {what});
    }
    status_ = missing;
    raiseGeneration();
    deduper_.reset();
    co_return false;
}

asio::awaitable<void> WindowCollector::pollOnce() {
    return onStrand([](Self self) -> asio::awaitable<void> { co_await self->pollOnceBody(); }(shared_from_this()));
}

asio::awaitable<void> WindowCollector::pollOnceBody() {
    if (!runID_ || polling_) co_return;
    polling_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{polling_};
    uint64_t generation = generation_;
    bool granted = co_await refreshPermissionBody();
    if (!granted || !canRecord(generation)) co_return;
    Instant now = clock_->now();  // taken before the window is read
    std::optional<WindowSample> sample = co_await provider_->focusedWindow();
    if (!canRecord(generation)) co_return;
    if (!sample) {
        deduper_.consume(std::nullopt);  // forgets the current run
        co_return;
    }
    sample->at = now;
    co_await record(std::move(*sample), generation);
}

asio::awaitable<void> WindowCollector::record(WindowSample sample, uint64_t generation) {
    if (sample.url) sample.url = URLSanitizer::stripped(*sample.url);
    sample.document = URLSanitizer::strippedIfWeb(sample.document);
    Visibility visibility = deduper_.visibility(sample);
    WindowDecision decision = deduper_.consume(sample);
    if (decision.kind == WindowDecision::Kind::none) co_return;
    bool startsNewEvent = decision.kind == WindowDecision::Kind::start;

    std::string title = visibility.isVisible() ? sample.title : std::string();
    std::optional<std::string> document = visibility.isVisible() ? sample.document : std::nullopt;
    std::optional<std::string> url = visibility.isVisible() ? sample.url : std::nullopt;
    std::optional<HiddenReason> hidden = visibility.hiddenReason;

    auto store = store_;
    auto write = [store, app = sample.app, bundleID = sample.bundleID, title = std::move(title),
                  document = std::move(document), url = std::move(url), hidden, startsNewEvent,
                  at = sample.at] {
        store->recordWindowSample(app, bundleID, title, document, url, hidden, startsNewEvent, at);
    };
    Attempt<void> written = co_await tryBlocking(std::move(write));
    if (written) {
        if (hidden) log_.debug("Window hidden (%{public}s) in %{private}s", {rawValue(*hidden), sample.bundleID});
        co_return;
    }
    if (generation_ != generation) co_return;  // obsolete: dropped silently
    deduper_.reset();
    status_ = CollectorStatus::makeError(writeFailureText);
    log_.failure("Could not save window observation", written.failure());
}

asio::awaitable<WindowPreview> WindowCollector::preview() {
    return onStrand([](Self self) -> asio::awaitable<WindowPreview> {
        bool permitted = co_await self->provider_->isPermitted();
        if (!permitted) co_return WindowPreview::needsAccessibility();
        std::optional<WindowSample> sample = co_await self->provider_->focusedWindow();
        if (sample) sample->at = self->clock_->now();
        co_return WindowPreview::make(sample, self->deduper_.rules(), true);
    }(shared_from_this()));
}

}  // namespace morrowlake

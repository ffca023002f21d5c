#include "Core/Events/WindowDeduper.hpp"

#include "Core/Events/Trim.hpp"
#include "Core/Events/WindowKey.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/CaptureRules/IgnoreClasses.hpp"
#include "Core/Settings/Settings.hpp"

namespace morrowlake {

WindowDeduper::WindowDeduper(IgnoreRules rules) : rules_(std::move(rules)) {}

WindowDeduper::WindowDeduper(const std::set<std::string>& ignoredBundleIDs,
                             const std::vector<std::string>& ignoredDomains)
    : rules_(listRules(ignoredBundleIDs, ignoredDomains)) {}

IgnoreRules WindowDeduper::listRules(const std::set<std::string>& bundleIDs, const std::vector<std::string>& domains) {
    return IgnoreRules(bundleIDs, domains, {}, {}, IgnoreClasses::builtIn(), true, {},
                       AppPaths::homeDirectory().string());
}

std::optional<std::string> WindowDeduper::currentKey() const {
    if (!current_) return std::nullopt;
    return current_->draft.key;
}

std::optional<int64_t> WindowDeduper::currentSamples() const {
    if (!current_) return std::nullopt;
    return current_->samples;
}

void WindowDeduper::reset() { current_.reset(); }

void WindowDeduper::setRules(IgnoreRules rules) {
    rules_ = std::move(rules);
    current_.reset();
}

void WindowDeduper::setIgnoreLists(const std::set<std::string>& bundleIDs, const std::vector<std::string>& domains) {
    setRules(listRules(bundleIDs, domains));
}

WindowDecision WindowDeduper::consume(const std::optional<WindowSample>& sample) {
    if (!sample) {
        current_.reset();
        return WindowDecision::none();
    }
    const int64_t ts = unixSeconds(sample->at);
    const Visibility seen = rules_.evaluate(*sample);

    std::string title;
    std::optional<std::string> document, url;
    if (seen.isVisible()) {
        title = Trim::title(sample->title);
        document = sample->document;
        url = sample->url;
    }
    std::string key = WindowKey::make(sample->bundleID, title);
    WindowPayload payload(sample->app, title, document, url, seen.hiddenReason);

    if (current_ && current_->draft.key == key && current_->draft.payload == payload) {
        current_->lastTS = ts;
        current_->samples += 1;
        return WindowDecision::extend(std::move(key), ts, current_->samples);
    }
    WindowEventDraft draft{std::move(key), sample->bundleID, std::move(payload), ts, seen.isHidden(),
                           seen.hiddenReason};
    current_ = Current{draft, ts, 1};
    return WindowDecision::start(std::move(draft));
}

WindowDeduper Settings::windowDeduper() const { return WindowDeduper(ignoreRules()); }

}  // namespace morrowlake

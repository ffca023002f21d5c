#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Core/CaptureRules/HiddenReason.hpp"
#include "Core/CaptureRules/IgnoreRules.hpp"
#include "Core/CaptureRules/WindowSample.hpp"
#include "Core/Events/WindowPayload.hpp"

namespace morrowlake {

// The window row a new stretch would start; `ignored` exactly when `hidden` is set.
struct WindowEventDraft {
    std::string key;
    std::string bundleID;
    WindowPayload payload;
    int64_t ts = 0;
    bool ignored = false;
    std::optional<HiddenReason> hidden;

    friend bool operator==(const WindowEventDraft&, const WindowEventDraft&) = default;
};

// What to do with one window sample: start a stretch, extend the current one, or nothing.
struct WindowDecision {
    enum class Kind { start, extend, none };

    Kind kind = Kind::none;
    std::optional<WindowEventDraft> draft;  // start
    std::string key;                        // extend
    int64_t lastTS = 0;                     // extend
    int64_t samples = 0;                    // extend

    static WindowDecision start(WindowEventDraft draft) { return {Kind::start, std::move(draft), {}, 0, 0}; }
    static WindowDecision extend(std::string key, int64_t lastTS, int64_t samples) {
        return {Kind::extend, std::nullopt, std::move(key), lastTS, samples};
    }
    static WindowDecision none() { return {}; }

    friend bool operator==(const WindowDecision&, const WindowDecision&) = default;
};

// Between the window collector and the event store: applies the ignore rules,
// withholds what a hidden window may not store, and tells a new stretch from a
// continued one. A plain value owned by one collector; no clock, no I/O.
class WindowDeduper {
public:
    explicit WindowDeduper(IgnoreRules rules);
    // Built-in ignore classes, private browsing ignored, no keywords, folders or extra markers.
    WindowDeduper(const std::set<std::string>& ignoredBundleIDs, const std::vector<std::string>& ignoredDomains);

    const IgnoreRules& rules() const { return rules_; }
    const std::set<std::string>& ignoredBundleIDs() const { return rules_.bundleIDs(); }
    const std::vector<std::string>& ignoredDomains() const { return rules_.domains(); }

    std::optional<std::string> currentKey() const;
    std::optional<int64_t> currentSamples() const;

    void reset();
    void setRules(IgnoreRules rules);
    void setIgnoreLists(const std::set<std::string>& bundleIDs, const std::vector<std::string>& domains);

    // No sample forgets the stretch and gives none; every sample starts or extends one.
    WindowDecision consume(const std::optional<WindowSample>& sample);

    Visibility visibility(const WindowSample& sample) const { return rules_.evaluate(sample); }
    bool shouldIgnore(const WindowSample& sample) const { return !visibility(sample).isVisible(); }

private:
    struct Current {
        WindowEventDraft draft;
        int64_t lastTS = 0;
        int64_t samples = 0;
    };

    static IgnoreRules listRules(const std::set<std::string>& bundleIDs, const std::vector<std::string>& domains);

    IgnoreRules rules_;
    std::optional<Current> current_;
};

}  // namespace morrowlake

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morrowlake {

// What a collector reports. The text cases carry what is missing, the failure or the remark.
struct CollectorStatus {
    enum Case : uint8_t { running, stopped, missingPermission, error, disabled, notice };

    // The window collector's permission as first stored; shown as "X11 window access".
    static constexpr const char* windowPermission = "Accessibility";

    Case value = stopped;
    std::string text;  // for missingPermission, error and notice; for running, where from (not stored)

    static CollectorStatus makeRunning(std::string source = {}) { return {running, std::move(source)}; }
    static CollectorStatus makeStopped() { return {stopped, {}}; }
    static CollectorStatus makeDisabled() { return {disabled, {}}; }
    static CollectorStatus makeMissingPermission(std::string what) { return {missingPermission, std::move(what)}; }
    static CollectorStatus makeError(std::string failure) { return {error, std::move(failure)}; }
    static CollectorStatus makeNotice(std::string remark) { return {notice, std::move(remark)}; }

    bool hasText() const { return value == missingPermission || value == error || value == notice; }
    // The case's name, which is also its member name in the stored JSON.
    std::string_view caseName() const;

    std::string shortDescription() const;
    bool isRunning() const { return value == running || value == notice; }
    bool wantsAttention() const { return value != running; }
    // The diagnostic report's wording.
    std::string diagnosticText() const;

    // Stored JSON: {"<case>":{}} or {"<case>":{"_0":"<text>"}}, compact, sorted, "/" unescaped.
    std::string jsonText() const;
    // None for anything but exactly one case member holding an object (with a text `_0` for a
    // text case); other members are ignored.
    static std::optional<CollectorStatus> fromJSON(std::string_view json);

    friend bool operator==(const CollectorStatus& a, const CollectorStatus& b) {
        return a.value == b.value && (!a.hasText() || a.text == b.text);
    }
};

}  // namespace morrowlake

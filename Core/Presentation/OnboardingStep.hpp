#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace morrowlake {

// The four steps of first-run setup, in the order they are shown; identified and ordered by
// their raw value.
struct OnboardingStep {
    enum Value : uint8_t { welcome, accessibility, folders, agents };

    constexpr OnboardingStep() : value(welcome) {}
    constexpr OnboardingStep(Value value) : value(value) {}

    // 0 to 3; any other number names no step.
    static std::optional<OnboardingStep> fromRawValue(int raw);
    static const std::array<OnboardingStep, 4>& allCases();

    constexpr int rawValue() const { return value; }
    constexpr int id() const { return rawValue(); }
    std::string_view title() const;
    std::string_view subtitle() const;
    // The system symbol name drawn at the head of the step.
    std::string_view symbol() const;

    // None after `agents` and before `welcome`.
    std::optional<OnboardingStep> next() const { return fromRawValue(rawValue() + 1); }
    std::optional<OnboardingStep> previous() const { return fromRawValue(rawValue() - 1); }
    bool isFirst() const { return value == welcome; }
    bool isLast() const { return value == agents; }
    // Every step but the welcome; where a skip control shows is the sheet's choice.
    bool isSkippable() const { return value != welcome; }
    // "Finish setup" on the last step, else "Continue".
    static std::string_view primaryTitle(bool isLast);

    friend constexpr bool operator==(OnboardingStep, OnboardingStep) = default;
    friend constexpr auto operator<=>(OnboardingStep a, OnboardingStep b) { return a.rawValue() <=> b.rawValue(); }

    Value value;
};

}  // namespace morrowlake

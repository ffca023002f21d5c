#include "App/Features/MenuBar/PopoverActions.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace morrowlake {
namespace {

icu::Locale icuLocale(const Locale& locale) {
    return locale.identifier.empty() ? icu::Locale::getDefault() : icu::Locale(locale.identifier.c_str());
}

std::string formatted(icu::DateFormat& format, Instant instant, const Calendar& calendar) {
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)));
    icu::UnicodeString out;
    format.format(static_cast<UDate>(unixSecondsExact(instant) * 1000.0), out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace

std::vector<PopoverActions::Row> PopoverActions::rows(bool ready, bool onboardingCompleted, bool hasUpdate) {
    std::vector<Row> rows;
    if (hasUpdate) rows.push_back(Row::update);
    if (ready && !onboardingCompleted) rows.push_back(Row::setupReminder);
    rows.push_back(Row::openMainWindow);
    if (ready) {
        rows.push_back(Row::captureControl);
        rows.push_back(Row::clearHistory);
    }
    rows.push_back(Row::settings);
    rows.push_back(Row::quit);
    return rows;
}

PopoverActions::CaptureControl PopoverActions::captureControl(bool captureEnabled, bool wiringPaused,
                                                              CaptureSummary summary) {
    if (!captureEnabled) return CaptureControl::turnOn;
    if (wiringPaused) return CaptureControl::resume;
    return summary.isCollecting() ? CaptureControl::pauseMenu : CaptureControl::reviewSettings;
}

std::string PopoverActions::resumeTitle(const std::optional<Instant>& pausedUntil, const Locale& locale,
                                        const Calendar& calendar) {
    if (!pausedUntil) return "Resume capture";
    const std::string until = calendar.formatStyled(*pausedUntil, Calendar::Style::none, Calendar::Style::shortStyle, locale);
    if (until.empty()) return "Resume capture";
    return "Resume \u00b7 paused until " + until;
}

std::string PopoverActions::headerTitle(Instant now, const Locale& locale, const Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status)) return calendar.format(now, "EEE, d MMM");
    const icu::UnicodeString pattern = generator->getBestPattern("EEEdMMM", status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) return calendar.format(now, "EEE, d MMM");
    return formatted(format, now, calendar);
}

std::optional<std::string> PopoverActions::updateAccessibilityLabel(const std::optional<std::string>& title,
                                                                   const std::optional<std::string>& label) {
    return label ? label : title;
}

}  // namespace morrowlake

#include "App/Features/Activity/PeriodControlRules.hpp"

#include "App/Features/MainWindow/Navigator.hpp"

namespace morrowlake {

std::string PeriodControlRules::unitWord(const HistoryRange& period, Instant now, const Calendar& calendar) {
    const std::optional<HistoryPaging> paging = period.pageSize(now, calendar);
    return paging ? paging->label() : "period";
}

PeriodControlRules::Texts PeriodControlRules::texts(const HistoryRange& period, Instant now, const Calendar& calendar) {
    Texts texts;
    texts.unitWord = unitWord(period, now, calendar);
    texts.previous.accessibilityLabel = "Previous " + texts.unitWord;
    texts.previous.help = period.preset == HistoryRangePreset::all ? shorterPeriodHelp
                                                                    : "Previous " + texts.unitWord + " (Ctrl+[)";
    texts.previous.enabled = period.page(-1, now, calendar).has_value();
    texts.next.accessibilityLabel = "Next " + texts.unitWord;
    texts.next.help = "Next " + texts.unitWord + " (Ctrl+])";
    texts.next.enabled = period.page(1, now, calendar).has_value();
    texts.today.accessibilityLabel = "Show today";
    texts.today.help = "Show today (Ctrl+T)";
    return texts;
}

bool PeriodControlRules::move(Navigator& navigator, int step, Instant now, const Calendar& calendar) {
    const std::optional<HistoryRange> page = navigator.period.get().page(step, now, calendar);
    if (!page) return false;
    navigator.hasExplicitRoute = true;
    navigator.period = *page;
    return true;
}

void PeriodControlRules::showToday(Navigator& navigator) {
    navigator.hasExplicitRoute = true;
    navigator.period = HistoryRange(HistoryRangePreset::today);
}

}  // namespace morrowlake

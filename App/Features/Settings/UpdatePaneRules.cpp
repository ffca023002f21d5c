#include "App/Features/Settings/UpdatePaneRules.hpp"

#include "App/Diagnostics/AppDiagnostics.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/Updates/UpdaterBox.hpp"

namespace morrowlake {

bool UpdatePaneRules::isLive(const UpdaterBox& box) { return box.hasController() && !box.isStopped(); }

std::string UpdatePaneRules::version(const std::string& shortVersion, const std::optional<std::string>& build) {
    const std::string shown = shortVersion.empty() ? "0.1" : shortVersion;
    return shown + " (" + (build && !build->empty() ? *build : std::string("1")) + ")";
}

std::string UpdatePaneRules::version() { return version(AppVersion::shortVersion(), AppVersion::buildNumber()); }

std::string UpdatePaneRules::lastCheckText(bool isLive, const std::optional<Instant>& lastCheck,
                                           const Calendar& calendar) {
    if (!isLive) return notChecking;
    if (!lastCheck) return notCheckedYet;
    return AppDiagnostics::dateAndTime(*lastCheck, calendar);
}

}  // namespace morrowlake

#include "App/Features/Settings/Update/UpdatePaneRules.hpp"

#include "App/Diagnostics/AppDiagnostics.hpp"
#include "App/Shell/AccessHelper.hpp"
#include "App/Updates/UpdaterBox.hpp"

namespace morrowlake {

bool UpdatePaneRules::isLive(const UpdaterBox& box) { return box.hasController() && !box.isStopped(); }

std::string UpdatePaneRules::version(const std::string& shortVersion, const std::optional<std::string>& build) {
    return AppVersion::display(shortVersion, build);
}

std::string UpdatePaneRules::version() { return AppVersion::display(); }

std::string UpdatePaneRules::lastCheckText(bool isLive, const std::optional<Instant>& lastCheck,
                                           const Calendar& calendar) {
    if (!isLive) return notChecking;
    if (!lastCheck) return notCheckedYet;
    return AppDiagnostics::dateAndTime(*lastCheck, calendar);
}

}  // namespace morrowlake

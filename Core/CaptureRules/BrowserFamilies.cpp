#include "Core/CaptureRules/BrowserFamilies.hpp"

#include <algorithm>

namespace morrowlake {

const std::vector<BrowserFamily>& BrowserFamilies::all() {
    // Firefox names its private windows in the title, so it needs no badge probe.
    static const std::vector<BrowserFamily> families{
        {"Safari", {"com.apple.Safari", "com.apple.SafariTechnologyPreview"}, true},
        {"Google Chrome", {"com.google.Chrome", "com.google.Chrome.beta", "com.google.Chrome.canary"}, true},
        {"Arc", {"company.thebrowser.Browser"}, true},
        {"Dia", {"company.thebrowser.dia"}, true},
        {"Firefox", {"org.mozilla.firefox", "org.mozilla.firefoxdeveloperedition"}, false},
        {"Microsoft Edge", {"com.microsoft.edgemac"}, true},
        {"Brave", {"com.brave.Browser", "com.brave.Browser.beta"}, true},
    };
    return families;
}

std::optional<BrowserFamily> BrowserFamilies::family(std::string_view bundleID) {
    for (const BrowserFamily& family : all()) {
        if (std::find(family.bundleIDs.begin(), family.bundleIDs.end(), bundleID) != family.bundleIDs.end()) {
            return family;
        }
    }
    return std::nullopt;
}

const std::vector<std::string>& BrowserFamilies::badgeMarkers() {
    // English words of the browsers' badges and the common translations of "private"
    // and "incognito", stored folded ("privé" as "prive").
    static const std::vector<std::string> markers{
        "private", "private browsing", "private window", "incognito", "inprivate", "inkognito",
        "privat",  "prive",            "privado",        "privada",   "privato",
    };
    return markers;
}

}  // namespace morrowlake

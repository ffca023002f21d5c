#include "Core/CaptureRules/PrivateBrowsingDetector.hpp"

#include <algorithm>
#include <cctype>

#include "Core/CaptureRules/TextFold.hpp"

namespace morrowlake {

std::string PrivateBrowsingReason::label() const {
    switch (kind) {
        case Kind::titleMarker: return "the title marker \"" + marker + "\"";
        case Kind::userMarker: return "your marker \"" + marker + "\"";
        case Kind::alwaysPrivateBrowser: return "an always-private browser";
        case Kind::providerHint: break;
    }
    return "the Private badge in the toolbar";
}

PrivateBrowsingDetector::PrivateBrowsingDetector(std::vector<std::string> extraMarkers)
    : extraMarkers_(std::move(extraMarkers)) {
    foldedExtraMarkers_.reserve(extraMarkers_.size());
    for (const std::string& marker : extraMarkers_) foldedExtraMarkers_.push_back(TextFold::fold(marker));
}

const std::vector<std::string>& PrivateBrowsingDetector::titleMarkers() {
    // Firefox ("… — Mozilla Firefox Private Browsing"), Chromium-based browsers on X11
    // ("… - Google Chrome (Incognito)"), Brave ("(Private)") and Edge ("[InPrivate]").
    static const std::vector<std::string> markers{"private browsing", "(incognito)", "(private)", "inprivate"};
    return markers;
}

const std::vector<std::string>& PrivateBrowsingDetector::alwaysPrivateBundleIDs() {
    static const std::vector<std::string> bundleIDs{"org.torproject.torbrowser"};
    return bundleIDs;
}

PrivateBrowsingVerdict PrivateBrowsingDetector::evaluate(std::string_view bundleID, std::string_view title,
                                                         std::optional<bool> isPrivateHint) const {
    std::string lowered(bundleID);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& always = alwaysPrivateBundleIDs();
    if (std::find(always.begin(), always.end(), lowered) != always.end()) {
        return PrivateBrowsingVerdict::privateBy(PrivateBrowsingReason::alwaysPrivateBrowser());
    }
    if (isPrivateHint == true) return PrivateBrowsingVerdict::privateBy(PrivateBrowsingReason::providerHint());

    std::string folded = TextFold::fold(title);
    if (folded.empty()) return PrivateBrowsingVerdict::notPrivate();
    for (const std::string& marker : titleMarkers()) {
        if (folded.find(marker) != std::string::npos) {
            return PrivateBrowsingVerdict::privateBy(PrivateBrowsingReason::titleMarker(marker));
        }
    }
    for (size_t i = 0; i < extraMarkers_.size(); ++i) {
        const std::string& needle = foldedExtraMarkers_[i];
        if (!needle.empty() && folded.find(needle) != std::string::npos) {
            return PrivateBrowsingVerdict::privateBy(PrivateBrowsingReason::userMarker(extraMarkers_[i]));
        }
    }
    return PrivateBrowsingVerdict::notPrivate();
}

}  // namespace morrowlake

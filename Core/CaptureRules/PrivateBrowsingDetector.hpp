#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morrowlake {

// What made a window count as a private-browsing window.
struct PrivateBrowsingReason {
    enum class Kind { titleMarker, userMarker, alwaysPrivateBrowser, providerHint };
    Kind kind = Kind::providerHint;
    std::string marker;  // the matched marker for titleMarker and userMarker, else empty

    static PrivateBrowsingReason titleMarker(std::string marker) { return {Kind::titleMarker, std::move(marker)}; }
    static PrivateBrowsingReason userMarker(std::string marker) { return {Kind::userMarker, std::move(marker)}; }
    static PrivateBrowsingReason alwaysPrivateBrowser() { return {Kind::alwaysPrivateBrowser, {}}; }
    static PrivateBrowsingReason providerHint() { return {Kind::providerHint, {}}; }

    // "the title marker \"…\"", "your marker \"…\"", "an always-private browser",
    // "the Private badge in the toolbar".
    std::string label() const;

    bool operator==(const PrivateBrowsingReason&) const = default;
};

// private with a reason, or notPrivate.
struct PrivateBrowsingVerdict {
    std::optional<PrivateBrowsingReason> reason;

    static PrivateBrowsingVerdict notPrivate() { return {}; }
    static PrivateBrowsingVerdict privateBy(PrivateBrowsingReason reason) { return {std::move(reason)}; }
    bool isPrivate() const { return reason.has_value(); }

    bool operator==(const PrivateBrowsingVerdict&) const = default;
};

// Recognises private-browsing windows; a value holding the user's extra markers.
class PrivateBrowsingDetector {
public:
    explicit PrivateBrowsingDetector(std::vector<std::string> extraMarkers = {});

    // Tests in order: an always-private browser, the provider's hint, a built-in title
    // marker, then a user marker; the first that holds wins. Titles and markers are
    // compared folded, as substrings. Pure.
    PrivateBrowsingVerdict evaluate(std::string_view bundleID, std::string_view title,
                                    std::optional<bool> isPrivateHint) const;

    // The user's markers as entered.
    const std::vector<std::string>& extraMarkers() const { return extraMarkers_; }

    // Folded markers browsers put in the titles of private windows.
    static const std::vector<std::string>& titleMarkers();
    // Identifiers, lower-case, of browsers whose every window is private.
    static const std::vector<std::string>& alwaysPrivateBundleIDs();

    bool operator==(const PrivateBrowsingDetector& other) const { return extraMarkers_ == other.extraMarkers_; }

private:
    std::vector<std::string> extraMarkers_;
    std::vector<std::string> foldedExtraMarkers_;  // parallel to extraMarkers_; empty ones never match
};

}  // namespace morrowlake

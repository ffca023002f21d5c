#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Core/CaptureRules/HiddenReason.hpp"
#include "Core/CaptureRules/IgnoreClasses.hpp"
#include "Core/CaptureRules/PathFilter.hpp"
#include "Core/CaptureRules/PrivateBrowsingDetector.hpp"
#include "Core/CaptureRules/WindowSample.hpp"

namespace morrowlake {

// The window ignore rules: the one judgement of every window the collector, the settings
// preview, the retroactive redaction and the command line make.
class IgnoreRules {
public:
    // Lower-cases the identifiers, domains and keywords and expands the folders. Never fails.
    IgnoreRules(std::set<std::string> bundleIDs, std::vector<std::string> domains,
                std::vector<std::string> titleKeywords, std::vector<std::string> folders, IgnoreClasses classes,
                bool ignoresPrivateBrowsing, std::vector<std::string> extraPrivateMarkers,
                std::string homeDirectory);

    // The first test that holds wins: the application is listed (app); private browsing is
    // ignored and the detector recognises the window (privateBrowsing); an ignored domain
    // occurs in the folded title, address and document (site); the document lies in an
    // ignored folder (folder); a title keyword occurs in that folded text (keyword).
    Visibility evaluate(const WindowSample& sample) const;

    // A window's document reference as a path: a "file://" address gives its path, any
    // other text is taken as a path; a path that is not clean has "~" expanded and is
    // standardised; trailing slashes are removed.
    static std::string documentPath(std::string_view document, std::string_view home);
    static std::string documentPath(std::string_view document);

    const std::set<std::string>& bundleIDs() const { return bundleIDs_; }
    const std::vector<std::string>& domains() const { return domains_; }
    const std::vector<std::string>& titleKeywords() const { return titleKeywords_; }
    const std::vector<std::string>& folders() const { return folders_; }  // as entered
    const IgnoreClasses& classes() const { return classes_; }
    bool ignoresPrivateBrowsing() const { return ignoresPrivateBrowsing_; }
    const PrivateBrowsingDetector& detector() const { return detector_; }
    const PathFilter& pathFilter() const { return pathFilter_; }
    const std::string& homeDirectory() const { return homeDirectory_; }

    // Unicode lower-casing, as the lists and the sample's identifier are compared.
    static std::string lowercased(std::string_view text);

private:
    bool documentIsInIgnoredFolder(const std::string& document) const;

    std::set<std::string> bundleIDs_;
    std::vector<std::string> domains_;
    std::vector<std::string> titleKeywords_;
    std::vector<std::string> folders_;
    IgnoreClasses classes_;
    bool ignoresPrivateBrowsing_;
    PrivateBrowsingDetector detector_;
    std::string homeDirectory_;
    PathFilter pathFilter_;

    std::vector<std::string> foldedDomains_;   // empty needles dropped
    std::vector<std::string> foldedKeywords_;  // empty needles dropped
    std::vector<std::string> folderPaths_;     // expanded, plus resolved forms
};

}  // namespace morrowlake

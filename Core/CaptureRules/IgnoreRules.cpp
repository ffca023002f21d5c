#include "Core/CaptureRules/IgnoreRules.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Core/Foundation/PathText.hpp"
#include "Core/Foundation/ResolvedPath.hpp"
#include "Core/CaptureRules/PathPrefix.hpp"
#include "Core/CaptureRules/TextFold.hpp"

namespace morrowlake {

namespace {

std::vector<std::string> lowercasedAll(std::vector<std::string> list) {
    for (std::string& entry : list) entry = IgnoreRules::lowercased(entry);
    return list;
}

std::set<std::string> lowercasedAll(const std::set<std::string>& set) {
    std::set<std::string> result;
    for (const std::string& entry : set) result.insert(IgnoreRules::lowercased(entry));
    return result;
}

std::vector<std::string> foldedNeedles(const std::vector<std::string>& list) {
    std::vector<std::string> result;
    for (const std::string& entry : list) {
        // An empty needle would match every window.
        if (std::string folded = TextFold::fold(entry); !folded.empty()) result.push_back(std::move(folded));
    }
    return result;
}

bool containsAny(const std::string& text, const std::vector<std::string>& needles) {
    for (const std::string& needle : needles) {
        if (text.find(needle) != std::string::npos) return true;
    }
    return false;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The decoded path of a "file://" address; none when it is not a well-formed address.
std::optional<std::string> fileURLPath(std::string_view text) {
    std::string_view rest = text.substr(7);
    rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    size_t slash = rest.find('/');
    std::string_view encoded = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    std::string path;
    for (size_t i = 0; i < encoded.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(encoded[i]);
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
        if (c != '%') {
            path += static_cast<char>(c);
            continue;
        }
        if (i + 2 >= encoded.size()) return std::nullopt;
        int high = hexValue(encoded[i + 1]);
        int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

// "//" and "." removed, ".." resolved against the text itself, as a standardised path.
std::string standardised(std::string_view path) {
    bool absolute = path.starts_with('/');
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += '/';
        result += parts[i];
    }
    return result;
}

}  // namespace

std::string IgnoreRules::lowercased(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

IgnoreRules::IgnoreRules(std::set<std::string> bundleIDs, std::vector<std::string> domains,
                         std::vector<std::string> titleKeywords, std::vector<std::string> folders,
                         IgnoreClasses classes, bool ignoresPrivateBrowsing,
                         std::vector<std::string> extraPrivateMarkers, std::string homeDirectory)
    : bundleIDs_(lowercasedAll(bundleIDs)),
      domains_(lowercasedAll(std::move(domains))),
      titleKeywords_(lowercasedAll(std::move(titleKeywords))),
      folders_(std::move(folders)),
      classes_(std::move(classes)),
      ignoresPrivateBrowsing_(ignoresPrivateBrowsing),
      detector_(std::move(extraPrivateMarkers)),
      homeDirectory_(std::move(homeDirectory)),
      pathFilter_(classes_, {}, homeDirectory_, std::nullopt, nullptr),
      foldedDomains_(foldedNeedles(domains_)),
      foldedKeywords_(foldedNeedles(titleKeywords_)) {
    for (const std::string& folder : folders_) {
        std::string path = PathText::isClean(folder) ? folder : PathText::expandingTilde(folder, homeDirectory_);
        path = PathText::trimmingTrailingSlashes(path);
        if (!path.starts_with('/')) continue;
        std::string resolved = ResolvedPath::real(path);
        folderPaths_.push_back(path);
        if (resolved != path && resolved.starts_with('/')) folderPaths_.push_back(std::move(resolved));
    }
}

std::string IgnoreRules::documentPath(std::string_view document, std::string_view home) {
    std::string path(document);
    if (document.starts_with("file://")) {
        if (std::optional<std::string> decoded = fileURLPath(document)) path = std::move(*decoded);
    }
    if (!PathText::isClean(path)) path = standardised(PathText::expandingTilde(path, home));
    return PathText::trimmingTrailingSlashes(path);
}

std::string IgnoreRules::documentPath(std::string_view document) {
    return documentPath(document, currentHomeDirectory());
}

bool IgnoreRules::documentIsInIgnoredFolder(const std::string& document) const {
    if (folderPaths_.empty()) return false;
    std::string path = documentPath(document, homeDirectory_);
    if (!path.starts_with('/')) return false;
    for (const std::string& folder : folderPaths_) {
        if (PathPrefix::isSameOrBelow(path, folder)) return true;
    }
    std::string resolved = ResolvedPath::real(path);
    if (resolved == path) return false;
    for (const std::string& folder : folderPaths_) {
        if (PathPrefix::isSameOrBelow(resolved, folder)) return true;
    }
    return false;
}

Visibility IgnoreRules::evaluate(const WindowSample& sample) const {
    if (bundleIDs_.count(lowercased(sample.bundleID))) return Visibility::hidden(HiddenReason::app);
    if (ignoresPrivateBrowsing_ &&
        detector_.evaluate(sample.bundleID, sample.title, sample.isPrivateHint).isPrivate()) {
        return Visibility::hidden(HiddenReason::privateBrowsing);
    }

    std::string joined = sample.title;
    for (const std::optional<std::string>* part : {&sample.url, &sample.document}) {
        if (*part) joined += " " + **part;
    }
    std::string text = TextFold::fold(joined);
    if (containsAny(text, foldedDomains_)) return Visibility::hidden(HiddenReason::site);
    if (sample.document && documentIsInIgnoredFolder(*sample.document)) return Visibility::hidden(HiddenReason::folder);
    if (containsAny(text, foldedKeywords_)) return Visibility::hidden(HiddenReason::keyword);
    return Visibility::visible();
}

}  // namespace morrowlake

#include "Core/CaptureRules/DirectoryLabel.hpp"

#include <set>


#include "Core/Foundation/PathText.hpp"
#include "Core/Foundation/UnicodeTrim.hpp"

namespace morrowlake {

namespace {

std::string joined(const std::vector<std::string>& parts, size_t from) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (!out.empty()) out += '/';
        out += parts[i];
    }
    return out;
}

bool endsWithRun(const std::vector<std::string>& parts, const std::vector<std::string>& of, size_t count) {
    if (parts.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (parts[parts.size() - 1 - i] != of[of.size() - 1 - i]) return false;
    }
    return true;
}

}  // namespace

std::string DirectoryLabel::trimmingHorizontalWhitespace(std::string_view text) {
    return UnicodeTrim::trimmingHorizontalWhitespace(text);
}

std::string DirectoryLabel::normalize(std::string_view path) {
    std::string text = PathText::isClean(path) ? std::string(path) : PathText::expandingTilde(path);
    text = trimmingHorizontalWhitespace(text);
    return PathText::trimmingTrailingSlashes(text);
}

std::map<std::string, std::string> DirectoryLabel::prefixes(const std::vector<std::string>& roots) {
    std::map<std::string, std::string> normalizedOf;  // root text -> normalised path
    std::set<std::string> distinct;
    for (const std::string& root : roots) {
        std::string normalized = normalize(root);
        if (normalized.empty()) continue;
        normalizedOf[root] = normalized;
        distinct.insert(normalized);
    }

    std::map<std::string, std::vector<std::string>> partsOf;
    for (const std::string& path : distinct) partsOf[path] = PathText::components(path);

    std::map<std::string, std::string> labelOf;  // normalised path -> label
    for (const auto& [path, parts] : partsOf) {
        std::string label = parts.empty() ? std::string(1, '/') : path;
        for (size_t count = 1; count <= parts.size(); ++count) {  // none when parts is empty
            bool shared = false;
            for (const auto& [otherPath, otherParts] : partsOf) {
                if (otherPath != path && endsWithRun(otherParts, parts, count)) {
                    shared = true;
                    break;
                }
            }
            if (!shared) {
                label = joined(parts, parts.size() - count);
                break;
            }
        }
        labelOf[path] = label;
    }

    std::map<std::string, std::string> result;
    for (const auto& [root, normalized] : normalizedOf) result[root] = labelOf[normalized];
    return result;
}

std::vector<std::string> DirectoryLabel::labels(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<std::string> roots;
    roots.reserve(pairs.size());
    for (const auto& pair : pairs) roots.push_back(pair.first);
    const std::map<std::string, std::string> prefixOf = prefixes(roots);

    std::vector<std::string> result;
    result.reserve(pairs.size());
    for (const auto& [root, folder] : pairs) {
        auto found = prefixOf.find(root);
        const std::string rootPart = found != prefixOf.end() ? found->second : normalize(root);

        std::string folderPart;
        for (const std::string& piece : PathText::components(trimmingHorizontalWhitespace(folder))) {
            if (piece == "." || piece == "..") continue;
            if (!folderPart.empty()) folderPart += '/';
            folderPart += piece;
        }

        if (folderPart.empty()) {
            result.push_back(rootPart);
        } else if (rootPart.empty()) {
            result.push_back(folderPart);
        } else if (rootPart == "/") {
            result.push_back("/" + folderPart);
        } else {
            result.push_back(rootPart + "/" + folderPart);
        }
    }
    return result;
}

}  // namespace morrowlake

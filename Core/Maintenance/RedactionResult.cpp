#include "Core/Maintenance/RedactionResult.hpp"

#include <vector>

namespace morrowlake {

namespace {

constexpr const char* retained =
    "Retained activity history and daily summaries are unchanged. Use Clear history to remove those too.";

std::string counted(int64_t count, const char* noun, const char* verb) {
    return std::to_string(count) + noun + (count == 1 ? "" : "s") + verb;
}

}  // namespace

std::string RedactionResult::summary() const {
    std::vector<std::string> parts;
    if (windowEvents >= 1) parts.push_back(counted(windowEvents, " window event", " blanked"));
    if (fileEvents >= 1) parts.push_back(counted(fileEvents, " file activity row", " deleted"));
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? ", " : "") + parts[i];

    if (failure) {
        const std::string what = total() != 0 ? joined + " before the failure." : "No removals completed.";
        return std::string(failureSentence) + " " + what + " Try again. " + retained;
    }
    if (total() != 0) return joined + ". Active time is unchanged. " + retained;
    return std::string("No raw records in the last ") + "14" + " days matched. " + retained;
}

}  // namespace morrowlake

#include "Core/Maintenance/ArtifactSweep.hpp"

namespace morrowlake {

std::string ArtifactSweep::summary() const {
    std::vector<std::string> pieces;
    if (!vanishedRoots.empty())
        pieces.push_back(std::to_string(vanishedRows) + " row(s) of " + std::to_string(vanishedRoots.size()) +
                         " folder(s) that are gone");
    if (!transientDirectories.empty())
        pieces.push_back(std::to_string(transientRows) + " row(s) of " + std::to_string(transientDirectories.size()) +
                         " transient directory(s)");
    else if (pieces.empty())
        pieces.push_back("nothing to sweep");
    if (!rebuiltPlacesDays.empty()) pieces.push_back("rebuilt " + std::to_string(rebuiltPlacesDays.size()) + " day(s) of places");
    std::string text;
    for (const auto& piece : pieces) text += (text.empty() ? "" : " \u00b7 ") + piece;
    return text;
}

}  // namespace morrowlake

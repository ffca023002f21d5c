#pragma once

#include <string>
#include <vector>

namespace morrowlake {

// The offer, once per launch, to move the application where it belongs. Linux has no
// application bundles, no translocated copies and no Applications folder to move into, so
// after the checks that rule an offer out nothing is offered.
struct MoveToApplications {
    // Set when the user declines or a move fails; no further offer in this process.
    static bool declinedThisLaunch;

    // Main thread; true only when a move and restart were scheduled, which never happens here.
    static bool offerIfNeeded();
    // The same over the given process arguments.
    static bool offerIfNeeded(const std::vector<std::string>& arguments);
};

}  // namespace morrowlake

#pragma once

#include <functional>
#include <memory>

#include "App/Capture/FeatureStores.hpp"
#include "Core/Presentation/ActivityPeriodStore.hpp"
#include "Core/Calendar/HistoryRange.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

// The activity page's one period load: the selection resolved at the current time (all
// history from its earliest recorded day), then that range through the period store.
// Stateless and blocking: it runs off the main thread.
struct ActivityPageLoader {
    using Snapshot = std::shared_ptr<const ActivityPeriodStore::Snapshot>;

    // The history and period stores' errors pass unchanged; `isCancelled` ends it with a
    // CancellationError.
    static Snapshot load(const FeatureStores& stores, const HistoryRange& selection, ActivityPeriodStore& periodStore,
                         const Clock& clock, const std::function<bool()>& isCancelled = {});
};

}  // namespace morrowlake

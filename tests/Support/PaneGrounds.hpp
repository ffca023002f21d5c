#pragma once

// What a settings pane's own models stand on in a view test, in place of a started application
// model: a temporary folder with a data folder inside, the fixed clock of the application
// model's tests, the two pools and an in-memory database.

#include <chrono>
#include <memory>
#include <vector>

#include "App/Features/Settings/Privacy/ExportSourceModel.hpp"
#include "App/Shell/ServiceThreads.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Core/Foundation/Clock.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake::testing {

struct PaneGrounds {
    // An export's sources over the database: no saved trackers, the clock's time, the blocking pool.
    ExportSourceModel::Services exportSources() {
        return {
            [this] {
                return ExportModel::Sources{database, [] { return std::vector<ActivityTracker>{}; },
                                            [this] { return clock->now(); }, threads->blocking()};
            },
            [this] { return clock->now(); },
        };
    }

    TemporaryDirectory folder;
    AppPaths paths{folder / "data"};
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(Instant(std::chrono::seconds(1714550400)));  // 2024-05-01 08:00 UTC
    std::shared_ptr<ServiceThreads> threads = std::make_shared<ServiceThreads>(2, 1);
    std::shared_ptr<Database> database = Database::openInMemory();
};

}  // namespace morrowlake::testing

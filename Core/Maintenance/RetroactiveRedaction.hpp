#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Database/Database.hpp"
#include "Core/Foundation/Clock.hpp"

namespace morrowlake {

class ChangeStore;
class IgnoreRules;
struct RedactionResult;

// Today's ignore rules applied to the raw rows already stored, from `since` on (none:
// everything): window rows the rules now hide are blanked in place (their times stay, so
// active time does not change), file rows and change rows under an ignored folder are
// deleted. Over the event store's database; the clock gives the time the rules judge at.
//
// Folders are compared as whole path components, and "/" holds every absolute path: the
// event rows and the change rows under an ignored "/" go alike.
class RetroactiveRedaction {
public:
    RetroactiveRedaction(std::shared_ptr<Database> database, std::shared_ptr<const Clock> clock);

    // Each step in a transaction of its own. Never throws: a failed step ends it, is logged
    // with its reason, and is reported in the result with the counts of the steps before it.
    RedactionResult applyIgnoreRulesRetroactively(const IgnoreRules& rules, std::optional<int64_t> since,
                                                  ChangeStore* changeStore);
    // Blanks the window rows the rules now hide; gives their number.
    int64_t redactWindowEvents(const IgnoreRules& rules, std::optional<int64_t> since);
    // Deletes the file rows at, inside or above the folders; gives their number.
    int64_t deleteFileEvents(const std::vector<std::string>& folders, std::optional<int64_t> since);

private:
    std::shared_ptr<Database> database_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace morrowlake

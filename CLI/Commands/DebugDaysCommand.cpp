#include "CLI/Commands/DebugDaysCommand.hpp"

#include <memory>
#include <ostream>

#include "CLI/CLIEntry.hpp"
#include "CLI/CLIFormat.hpp"
#include "Core/Days/DayStore.hpp"

namespace morrowlake {

void DebugDaysCommand::list(const std::shared_ptr<Database>& database, int64_t last, std::ostream& out) {
    DayStore store(database, SystemClock::shared());
    std::vector<DayRecord> records = store.recentDays(last);
    if (records.empty()) {
        out << "No stored day records yet.\n";
        return;
    }
    for (auto record = records.rbegin(); record != records.rend(); ++record) out << CLIFormat::line(*record) << '\n';
}

int DebugDaysCommand::dispatch(CLIEntry& entry) {
    std::shared_ptr<Database> database = entry.openDatabase();
    list(database, entry.last(defaultLast), entry.out());
    return static_cast<int>(CLIStatus::success);
}

}  // namespace morrowlake

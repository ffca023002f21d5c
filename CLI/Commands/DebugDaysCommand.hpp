#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace morrowlake {

class CLIEntry;
class Database;

// `debug days`: the stored day records of table `days`, oldest first.
struct DebugDaysCommand {
    static constexpr int64_t defaultLast = 30;

    // The newest `last` records, printed oldest first; "No stored day records yet." when none.
    static void list(const std::shared_ptr<Database>& database, int64_t last, std::ostream& out);
    // The table's row: the read-only open, then the listing with "--last" or 30.
    static int dispatch(CLIEntry& entry);
};

}  // namespace morrowlake

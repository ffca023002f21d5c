#pragma once

#include <map>
#include <string>
#include <vector>

#include "Core/Changes/ChangeCollapse.hpp"
#include "Core/Changes/ChangeRow.hpp"

namespace morrowlake {

// One batch for the change store: folds first, then rows added into the stored counts,
// then collector-state entries, all in one transaction.
struct ChangeFlush {
    std::vector<ChangeRow> rows;
    std::vector<ChangeCollapse> collapses;
    std::map<std::string, std::string> checkpoints;

    bool isEmpty() const { return rows.empty() && collapses.empty() && checkpoints.empty(); }

    friend bool operator==(const ChangeFlush&, const ChangeFlush&) = default;
};

}  // namespace morrowlake

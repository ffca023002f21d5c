#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Database/Database.hpp"

namespace morrowlake::testing {

// The lines of EXPLAIN QUERY PLAN for a statement, its parameters left unbound (the plan does
// not depend on their values here: the databases hold no statistics).
std::vector<std::string> queryPlan(Database& database, std::string_view sql);

// The plan lines that read a whole table of events, changes, agent_work or change_paths ("SCAN events",
// also through an index) rather than seeking in one.
std::vector<std::string> historyScans(const std::vector<std::string>& plan);

// Records the text of every statement run on a database of one connection (openInMemory)
// while it lives; transaction control is left out.
class StatementLog {
public:
    explicit StatementLog(Database& database);
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // Each distinct text once, in the order first run.
    const std::vector<std::string>& statements() const { return statements_; }
    void clear() { statements_.clear(); }

private:
    static int traced(unsigned type, void* context, void* statement, void* text);

    Database& database_;
    std::vector<std::string> statements_;
};

}  // namespace morrowlake::testing

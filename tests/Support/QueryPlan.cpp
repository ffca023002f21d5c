#include "Support/QueryPlan.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "Core/Database/Connection.hpp"

namespace morrowlake::testing {

namespace {

sqlite3* handleOf(Database& database) {
    return database.read([](Connection& connection) { return connection.handle(); });
}

}  // namespace

std::vector<std::string> queryPlan(Database& database, std::string_view sql) {
    return database.read([&](Connection& connection) {
        const std::string text = "EXPLAIN QUERY PLAN " + std::string(sql);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection.handle(), text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot explain: ") + sqlite3_errmsg(connection.handle()));
        std::vector<std::string> lines;
        while (sqlite3_step(statement) == SQLITE_ROW)
            lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 3)));
        sqlite3_finalize(statement);
        return lines;
    });
}

std::vector<std::string> historyScans(const std::vector<std::string>& plan) {
    std::vector<std::string> scans;
    for (const std::string& line : plan)
        for (const char* table : {"SCAN events", "SCAN changes", "SCAN agent_work", "SCAN change_paths"}) {
            const std::string_view prefix(table);
            if (line.compare(0, prefix.size(), prefix) == 0 &&
                (line.size() == prefix.size() || line[prefix.size()] == ' '))
                scans.push_back(line);
        }
    return scans;
}

StatementLog::StatementLog(Database& database) : database_(database) {
    sqlite3_trace_v2(handleOf(database_), SQLITE_TRACE_STMT, &StatementLog::traced, this);
}

StatementLog::~StatementLog() { sqlite3_trace_v2(handleOf(database_), 0, nullptr, nullptr); }

int StatementLog::traced(unsigned, void* context, void* statement, void*) {
    auto* log = static_cast<StatementLog*>(context);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (!sql) return 0;
    std::string text(sql);
    for (const char* control : {"BEGIN", "COMMIT", "ROLLBACK", "SAVEPOINT", "RELEASE"})
        if (text.rfind(control, 0) == 0) return 0;
    if (std::find(log->statements_.begin(), log->statements_.end(), text) == log->statements_.end())
        log->statements_.push_back(std::move(text));
    return 0;
}

}  // namespace morrowlake::testing

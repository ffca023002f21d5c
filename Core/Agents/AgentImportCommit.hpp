#pragma once

#include <memory>

#include "Core/Database/Database.hpp"

namespace morrowlake {

struct AgentImport;

// One agent reader's pass in one write transaction: its prompt events (table `events`), then
// its interval actions (the in-transaction steps of AgentWorkStore), then its checkpoints
// (`collector_state`). A failing statement leaves none of them and throws the database's
// error; an empty batch touches nothing. Holds only the database.
class AgentImportCommit {
public:
    explicit AgentImportCommit(std::shared_ptr<Database> database);

    // `timeout`: the intervals' time-out in seconds, cut to whole seconds.
    void commit(const AgentImport& batch, double timeout);

private:
    std::shared_ptr<Database> database_;
};

}  // namespace morrowlake

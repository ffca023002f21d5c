#pragma once

#include <optional>

#include "Core/Database/DatabaseValue.hpp"
#include "Core/Database/Row.hpp"
#include "Core/Database/Statement.hpp"

namespace morrowlake {

// Rows of one statement, one at a time. Lives no longer than the read or write closure
// that made it.
class Cursor {
public:
    std::optional<Row> next();

private:
    friend class Connection;
    Cursor(Statement statement, DatabaseArguments arguments);

    DatabaseArguments arguments_;  // bound without a copy: keep them with the statement
    Statement statement_;
    bool done_ = false;
};

}  // namespace morrowlake

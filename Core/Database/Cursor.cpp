#include "Core/Database/Cursor.hpp"

namespace morrowlake {

Cursor::Cursor(Statement statement, DatabaseArguments arguments)
    : arguments_(std::move(arguments)), statement_(std::move(statement)) {
    statement_.bind(arguments_);
}

std::optional<Row> Cursor::next() {
    if (done_) return std::nullopt;
    if (!statement_.step()) {
        done_ = true;
        return std::nullopt;
    }
    return statement_.row();
}

}  // namespace morrowlake

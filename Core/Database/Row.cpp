#include "Core/Database/Row.hpp"

#include <sqlite3.h>

#include "Core/Database/DatabaseError.hpp"

namespace morrowlake {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

Row::Row(std::shared_ptr<const std::vector<std::string>> columnNames, std::vector<DatabaseValue> values)
    : columnNames_(std::move(columnNames)), values_(std::move(values)) {}

std::optional<size_t> Row::indexOf(std::string_view name) const {
    const auto& names = *columnNames_;
    for (size_t i = 0; i < names.size(); ++i) {
        if (equalsIgnoringCase(names[i], name)) return i;
    }
    return std::nullopt;
}

size_t Row::require(std::string_view name) const {
    if (auto index = indexOf(name)) return *index;
    throw DatabaseError(SQLITE_RANGE, "no column \"" + std::string(name) + "\" in the row");
}

const DatabaseValue& Row::at(size_t index) const {
    if (index >= values_.size()) {
        throw DatabaseError(SQLITE_RANGE, "no column " + std::to_string(index) + " in a row of " +
                                              std::to_string(values_.size()));
    }
    return values_[index];
}

const DatabaseValue& Row::operator[](size_t index) const { return at(index); }

const DatabaseValue& Row::operator[](std::string_view name) const { return values_[require(name)]; }

void Row::rethrowWithColumn(size_t index) const {
    try {
        throw;
    } catch (const DatabaseError& error) {
        if (error.code() != SQLITE_MISMATCH || index >= columnNames_->size()) throw;
        throw DatabaseError(error.extendedCode(), "column \"" + (*columnNames_)[index] + "\": " + error.message());
    }
}

bool Row::operator==(const Row& other) const {
    return *columnNames_ == *other.columnNames_ && values_ == other.values_;
}

}  // namespace morrowlake

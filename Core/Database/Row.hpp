#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Database/DatabaseValue.hpp"

namespace morrowlake {

// One result row: its values by position and by column name (names compare without regard
// to ASCII case, as the engine's do). Decoding errors throw DatabaseError (SQLITE_MISMATCH,
// or SQLITE_RANGE for a missing column) naming the column.
class Row {
public:
    Row(std::shared_ptr<const std::vector<std::string>> columnNames, std::vector<DatabaseValue> values);

    size_t size() const { return values_.size(); }
    const std::vector<std::string>& columnNames() const { return *columnNames_; }
    bool hasColumn(std::string_view name) const { return indexOf(name).has_value(); }

    const DatabaseValue& operator[](size_t index) const;
    const DatabaseValue& operator[](std::string_view name) const;

    template <class T>
    T get(size_t index) const {
        return decode<T>(index, [&] { return at(index).template as<T>(); });
    }
    template <class T>
    T get(std::string_view name) const {
        size_t index = require(name);
        return decode<T>(index, [&] { return values_[index].template as<T>(); });
    }
    // NULL reads as none.
    template <class T>
    std::optional<T> optional(size_t index) const {
        return decode<std::optional<T>>(index, [&] { return at(index).template optional<T>(); });
    }
    template <class T>
    std::optional<T> optional(std::string_view name) const {
        size_t index = require(name);
        return decode<std::optional<T>>(index, [&] { return values_[index].template optional<T>(); });
    }

    bool operator==(const Row& other) const;

private:
    std::optional<size_t> indexOf(std::string_view name) const;
    size_t require(std::string_view name) const;
    const DatabaseValue& at(size_t index) const;
    [[noreturn]] void rethrowWithColumn(size_t index) const;

    template <class T, class F>
    T decode(size_t index, F&& read) const {
        try {
            return read();
        } catch (...) {
            rethrowWithColumn(index);
        }
    }

    std::shared_ptr<const std::vector<std::string>> columnNames_;
    std::vector<DatabaseValue> values_;
};

}  // namespace morrowlake

#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morrowlake {

using DatabaseBlob = std::vector<uint8_t>;

// One value as the engine stores it: NULL, integer, real, text or blob. Statement arguments
// and the columns of a row are these.
class DatabaseValue {
public:
    DatabaseValue() = default;  // NULL
    DatabaseValue(std::nullptr_t) {}
    DatabaseValue(std::nullopt_t) {}
    template <std::integral T>
    DatabaseValue(T value) : storage_(static_cast<int64_t>(value)) {}
    DatabaseValue(double value) : storage_(value) {}
    DatabaseValue(std::string value) : storage_(std::move(value)) {}
    DatabaseValue(std::string_view value) : storage_(std::string(value)) {}
    DatabaseValue(const char* value) : storage_(std::string(value)) {}
    DatabaseValue(DatabaseBlob value) : storage_(std::move(value)) {}
    template <class T>
    DatabaseValue(const std::optional<T>& value) {
        if (value) *this = DatabaseValue(*value);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isInteger() const { return std::holds_alternative<int64_t>(storage_); }
    bool isReal() const { return std::holds_alternative<double>(storage_); }
    bool isText() const { return std::holds_alternative<std::string>(storage_); }
    bool isBlob() const { return std::holds_alternative<DatabaseBlob>(storage_); }

    // Decoding. Integers read as reals and reals as integers (cut toward zero); text and
    // blobs read as each other's bytes; bool is an integer other than 0. Anything else, NULL
    // included, throws DatabaseError (SQLITE_MISMATCH).
    template <class T>
    T as() const;
    // The same, with NULL as none.
    template <class T>
    std::optional<T> optional() const {
        if (isNull()) return std::nullopt;
        return as<T>();
    }

    // For binding: the raw alternatives.
    const int64_t* integerIf() const { return std::get_if<int64_t>(&storage_); }
    const double* realIf() const { return std::get_if<double>(&storage_); }
    const std::string* textIf() const { return std::get_if<std::string>(&storage_); }
    const DatabaseBlob* blobIf() const { return std::get_if<DatabaseBlob>(&storage_); }

    // "NULL", "integer", "real", "text" or "blob".
    const char* typeName() const;

    bool operator==(const DatabaseValue&) const = default;

private:
    int64_t integerValue() const;
    double realValue() const;
    std::string textValue() const;
    DatabaseBlob blobValue() const;
    [[noreturn]] void mismatch(const char* wanted) const;

    std::variant<std::monostate, int64_t, double, std::string, DatabaseBlob> storage_;
};

using DatabaseArguments = std::vector<DatabaseValue>;

template <class T>
T DatabaseValue::as() const {
    if constexpr (std::is_same_v<T, bool>) {
        return integerValue() != 0;
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(integerValue());
    } else if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(realValue());
    } else if constexpr (std::is_same_v<T, std::string>) {
        return textValue();
    } else if constexpr (std::is_same_v<T, DatabaseBlob>) {
        return blobValue();
    } else if constexpr (std::is_same_v<T, DatabaseValue>) {
        return *this;
    } else {
        static_assert(sizeof(T) == 0, "DatabaseValue decodes integers, reals, text, blobs and bool");
    }
}

}  // namespace morrowlake

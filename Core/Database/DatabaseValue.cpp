#include "Core/Database/DatabaseValue.hpp"

#include <sqlite3.h>

#include "Core/Database/DatabaseError.hpp"

namespace morrowlake {

const char* DatabaseValue::typeName() const {
    switch (storage_.index()) {
        case 0: return "NULL";
        case 1: return "integer";
        case 2: return "real";
        case 3: return "text";
        default: return "blob";
    }
}

void DatabaseValue::mismatch(const char* wanted) const {
    throw DatabaseError(SQLITE_MISMATCH, std::string("cannot read ") + typeName() + " as " + wanted);
}

int64_t DatabaseValue::integerValue() const {
    if (auto value = integerIf()) return *value;
    if (auto value = realIf()) return static_cast<int64_t>(*value);
    mismatch("an integer");
}

double DatabaseValue::realValue() const {
    if (auto value = realIf()) return *value;
    if (auto value = integerIf()) return static_cast<double>(*value);
    mismatch("a real");
}

std::string DatabaseValue::textValue() const {
    if (auto value = textIf()) return *value;
    if (auto value = blobIf()) return std::string(value->begin(), value->end());
    mismatch("text");
}

DatabaseBlob DatabaseValue::blobValue() const {
    if (auto value = blobIf()) return *value;
    if (auto value = textIf()) return DatabaseBlob(value->begin(), value->end());
    mismatch("a blob");
}

}  // namespace morrowlake

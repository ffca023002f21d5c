#include "Core/Changes/ChangeRow.hpp"

#include <string_view>

#include "Core/Database/Row.hpp"

namespace morrowlake {

std::string ChangeRow::directory() const {
    if (isDir) return path;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash);
}

namespace {

size_t changeColumnOf(const Row& row, std::string_view name) {
    const DatabaseValue& value = row[name];  // throws where the column is missing
    size_t index = 0;
    while (index + 1 < row.size() && &row[index] != &value) ++index;
    return index;
}

// A text column without the copy an optional would make first; NULL is "".
void readChangeText(const Row& row, size_t column, std::string& into) {
    if (const std::string* text = row[column].textIf()) {
        into = *text;
    } else {
        into = row.optional<std::string>(column).value_or("");
    }
}

// NULL is 0.
int64_t changeCountOf(const Row& row, size_t column) {
    if (const int64_t* integer = row[column].integerIf()) return *integer;
    return row.optional<int64_t>(column).value_or(0);
}

}  // namespace

ChangeRow::Columns::Columns(const Row& row)
    : id(changeColumnOf(row, "id")),
      bucketTs(changeColumnOf(row, "bucket_ts")),
      root(changeColumnOf(row, "root")),
      path(changeColumnOf(row, "path")),
      isDir(changeColumnOf(row, "is_dir")),
      here(changeColumnOf(row, "here")),
      away(changeColumnOf(row, "away")),
      agent(changeColumnOf(row, "agent")),
      flags(changeColumnOf(row, "flags")) {}

ChangeRow ChangeRow::fromRow(const Row& row, const Columns& columns) {
    ChangeRow change;
    if (const int64_t* id = row[columns.id].integerIf()) {
        change.id = *id;
    } else {
        change.id = row.optional<int64_t>(columns.id);
    }
    const int64_t* bucketTs = row[columns.bucketTs].integerIf();
    change.bucketTs = bucketTs ? *bucketTs : row.get<int64_t>(columns.bucketTs);
    readChangeText(row, columns.root, change.root);
    readChangeText(row, columns.path, change.path);
    change.isDir = changeCountOf(row, columns.isDir) != 0;
    change.here = changeCountOf(row, columns.here);
    change.away = changeCountOf(row, columns.away);
    change.agent = changeCountOf(row, columns.agent);
    change.flags = ChangeFlags(changeCountOf(row, columns.flags));
    return change;
}

ChangeRow ChangeRow::fromRow(const Row& row) {
    ChangeRow change;
    change.id = row.optional<int64_t>("id");
    change.bucketTs = row.get<int64_t>("bucket_ts");
    change.root = row.optional<std::string>("root").value_or("");
    change.path = row.optional<std::string>("path").value_or("");
    change.isDir = row.optional<int64_t>("is_dir").value_or(0) != 0;
    change.here = row.optional<int64_t>("here").value_or(0);
    change.away = row.optional<int64_t>("away").value_or(0);
    change.agent = row.optional<int64_t>("agent").value_or(0);
    change.flags = ChangeFlags(row.optional<int64_t>("flags").value_or(0));
    return change;
}

}  // namespace morrowlake

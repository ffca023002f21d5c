#include "Core/Changes/ChangeRow.hpp"

#include "Core/Database/Row.hpp"

namespace morrowlake {

std::string ChangeRow::directory() const {
    if (isDir) return path;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash);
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

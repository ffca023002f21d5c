#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Changes/ChangeFlags.hpp"
#include "Core/Database/DatabaseValue.hpp"

namespace morrowlake {

class Row;

// One row of table `changes`: the changes of one path of a watched root in one 900-second
// bucket, split into present, absent and coding-agent counts.
struct ChangeRow {
    std::optional<int64_t> id;  // none for a row not read from the table
    int64_t bucketTs = 0;
    std::string root;  // normalised, no trailing slash
    std::string path;  // relative to root; empty for the root itself
    bool isDir = false;
    int64_t here = 0;
    int64_t away = 0;
    int64_t agent = 0;  // a mark beside here or away, not a third share
    ChangeFlags flags;

    // here + away.
    int64_t total() const { return here + away; }
    // The path of a directory row; the folder part of a file row's path ("" when it has none).
    std::string directory() const;

    // Columns read by name; NULL text is "", NULL counts are 0.
    static ChangeRow fromRow(const Row& row);
    // The places of those columns in the rows of one result, looked up once for all of them
    // (a heavy day reads tens of thousands). Throws DatabaseError where one is missing.
    struct Columns {
        explicit Columns(const Row& row);
        size_t id, bucketTs, root, path, isDir, here, away, agent, flags;
    };
    // The same as fromRow(row) for a row of the result `columns` were found in.
    static ChangeRow fromRow(const Row& row, const Columns& columns);

    friend bool operator==(const ChangeRow&, const ChangeRow&) = default;
};

}  // namespace morrowlake

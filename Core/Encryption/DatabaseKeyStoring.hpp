#pragma once

#include <optional>

#include "Core/Encryption/DatabaseKey.hpp"

namespace morrowlake {

// Where a data folder's database key is kept.
class DatabaseKeyStoring {
public:
    virtual ~DatabaseKeyStoring() = default;
    virtual std::optional<DatabaseKey> load() = 0;
    virtual void save(const DatabaseKey& key) = 0;
    virtual void deleteKey() = 0;
};

}  // namespace morrowlake

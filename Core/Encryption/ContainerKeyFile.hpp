#pragma once

#include <filesystem>

#include "Core/Encryption/DatabaseKeyStoring.hpp"

namespace morrowlake {

// The database key of a data folder other than the default one: the file "database.key" in it,
// the key's 64 hex digits, owner-only. Refuses to work in the default data folder, whose key
// lives in the keyring, unless the person chose the file there (`chosen`, a desktop without a
// keyring). Throws DatabaseKeyError, and FileError for a failed write or removal.
class ContainerKeyFile final : public DatabaseKeyStoring {
public:
    static constexpr const char* fileName = "database.key";

    explicit ContainerKeyFile(std::filesystem::path container);
    // The key file in any folder, the default one included.
    static ContainerKeyFile chosen(std::filesystem::path container);
    // Whether the folder holds a key file (of any content).
    static bool exists(const std::filesystem::path& container);

    const std::filesystem::path& container() const { return container_; }
    std::filesystem::path url() const { return container_ / fileName; }

    // Nothing when the file does not exist.
    std::optional<DatabaseKey> load() override;
    // alreadyExists when a key file is there (replacing it would strand the database).
    void save(const DatabaseKey& key) override;
    // Nothing to do when the file does not exist.
    void deleteKey() override;

private:
    void refuseRealContainer() const;

    std::filesystem::path container_;
    bool allowsRealContainer_ = false;
};

}  // namespace morrowlake

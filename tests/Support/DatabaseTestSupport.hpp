#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "Core/Encryption/DatabaseKeyStoring.hpp"

namespace morrowlake::testing {

// Sets the process umask for the life of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

// A key store held in memory; counts saves.
class MemoryDatabaseKeyStore final : public DatabaseKeyStoring {
public:
    explicit MemoryDatabaseKeyStore(std::optional<DatabaseKey> key = std::nullopt) : key_(key) {}
    std::optional<DatabaseKey> load() override { return key_; }
    void save(const DatabaseKey& key) override {
        key_ = key;
        ++saves;
    }
    void deleteKey() override { key_.reset(); }

    int saves = 0;

private:
    std::optional<DatabaseKey> key_;
};

// Runs `body` on a thread of its own without the capabilities that let root pass over file
// modes and owners (an ordinary user has none to drop), so that a read-only file is read-only.
void withoutFileCapabilities(const std::function<void()>& body);

// The names of the entries of a folder.
std::set<std::string> folderEntries(const std::filesystem::path& folder);
// Whether the file's bytes contain `needle`.
bool fileContains(const std::filesystem::path& file, const std::string& needle);

}  // namespace morrowlake::testing

#include "Core/Database/DatabaseFileState.hpp"

#include <gtest/gtest.h>

#include "Core/Database/Database.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

TEST(DatabaseFileStateTest, TellsMissingPlaintextAndEncryptedFromTheFirstBytes) {
    testing::TemporaryDirectory folder;
    Database::open(folder / "encrypted.sqlite", DatabaseKey::random());
    Database::open(folder / "plain.sqlite", std::nullopt);
    testing::writeFile(folder / "empty", "");
    testing::writeFile(folder / "short", "SQLite");
    testing::writeFile(folder / "header-only", std::string("SQLite format 3\0", 16));
    testing::writeFile(folder / "almost", std::string("SQLite format 3 ", 16));
    std::filesystem::create_directory(folder / "folder");

    const std::pair<const char*, DatabaseFileState::Value> cases[] = {
        {"absent", DatabaseFileState::missing},         {"empty", DatabaseFileState::missing},
        {"folder", DatabaseFileState::missing},         {"plain.sqlite", DatabaseFileState::plaintext},
        {"header-only", DatabaseFileState::plaintext},  {"encrypted.sqlite", DatabaseFileState::encrypted},
        {"short", DatabaseFileState::encrypted},        {"almost", DatabaseFileState::encrypted},
    };
    for (const auto& [name, state] : cases) EXPECT_EQ(DatabaseFileState::of(folder / name), state) << name;
}

}  // namespace
}  // namespace morrowlake

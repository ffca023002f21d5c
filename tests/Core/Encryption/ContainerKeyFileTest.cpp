#include "Core/Encryption/ContainerKeyFile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Foundation/FileError.hpp"
#include "Core/Foundation/Log.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

namespace fs = std::filesystem;
using testing::fileMode;
using testing::readFile;
using testing::writeFile;

const std::string sampleHex = "00112233445566778899aabbccddeeff0123456789abcdeffedcba9876543210";

// A home of our own, so the default data folder lies inside the temporary folder.
struct Fixture {
    testing::TemporaryDirectory temporary;
    testing::ScopedEnvironment home{"HOME", (temporary / "home").c_str()};
    testing::ScopedEnvironment data{"XDG_DATA_HOME", (temporary / "data").c_str()};
    testing::ScopedEnvironment override{"MORROWLAKE_HOME", nullptr};
    fs::path realContainer = temporary / "data" / "Morrowlake";
    fs::path throwaway = temporary / "throwaway";

    Fixture() {
        fs::create_directories(realContainer);
        fs::create_directories(throwaway);
    }
};

class RecordingSink final : public LogSink {
public:
    void write(const LogRecord& record) override {
        std::lock_guard lock(mutex);
        messages.push_back(record.message);
    }
    std::mutex mutex;
    std::vector<std::string> messages;
};

DatabaseKeyError::Kind thrownKind(const std::function<void()>& body) {
    try {
        body();
    } catch (const DatabaseKeyError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no DatabaseKeyError";
    return DatabaseKeyError::Kind::keychain;
}

TEST(ContainerKeyFileTest, SaveWritesTheHexOwnerOnlyAndLoadReadsItBack) {
    Fixture f;
    auto sink = std::make_shared<RecordingSink>();
    Log::setSinkForTesting(sink);
    mode_t oldMask = ::umask(022);

    ContainerKeyFile file(f.throwaway);
    EXPECT_EQ(file.url(), f.throwaway / "database.key");
    DatabaseKey key = DatabaseKey::random();
    file.save(key);
    EXPECT_EQ(fileMode(file.url()), 0600u);
    EXPECT_EQ(readFile(file.url()), key.hex());
    EXPECT_EQ(ContainerKeyFile(f.throwaway).load(), key);
    // Nothing but the key file is left in the folder (no temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(f.throwaway), fs::directory_iterator()), 1);

    EXPECT_EQ(thrownKind([&] { file.save(DatabaseKey::random()); }), DatabaseKeyError::Kind::alreadyExists);
    EXPECT_EQ(file.load(), key);

    Log::setSinkForTesting(nullptr);
    ::umask(oldMask);
    for (const std::string& message : sink->messages) EXPECT_EQ(message.find(key.hex()), std::string::npos);
}

TEST(ContainerKeyFileTest, LoadTable) {
    Fixture f;
    const fs::path path = f.throwaway / "database.key";
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: no file
        enum { nothing, key, unreadable } expect;
    } cases[] = {
        {"missing", std::nullopt, Case::nothing},
        {"valid", sampleHex, Case::key},
        {"trailing newline", sampleHex + "\n", Case::key},
        {"surrounding whitespace", "\n  " + sampleHex + " \r\n", Case::key},
        {"empty", "", Case::unreadable},
        {"short", sampleHex.substr(0, 40), Case::unreadable},
        {"non-hex", sampleHex.substr(0, 63) + "z", Case::unreadable},
        {"not UTF-8", std::string(64, '\xff'), Case::unreadable},
        {"huge", std::string(1 << 16, 'a'), Case::unreadable},
    };
    for (const Case& c : cases) {
        fs::remove(path);
        if (c.contents) writeFile(path, *c.contents);
        ContainerKeyFile file(f.throwaway);
        try {
            std::optional<DatabaseKey> key = file.load();
            EXPECT_NE(c.expect, Case::unreadable) << c.name;
            if (c.expect == Case::nothing) {
                EXPECT_FALSE(key) << c.name;
            }
            if (c.expect == Case::key) {
                EXPECT_EQ(key ? key->hex() : "", sampleHex) << c.name;
            }
        } catch (const DatabaseKeyError& error) {
            EXPECT_EQ(c.expect, Case::unreadable) << c.name << ": " << error.what();
            EXPECT_EQ(error.kind(), DatabaseKeyError::Kind::unreadableKeyFile) << c.name;
            EXPECT_EQ(error.path(), path) << c.name;
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << c.name;
        }
    }

    // Something there that cannot be read as a file.
    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(thrownKind([&] { ContainerKeyFile(f.throwaway).load(); }), DatabaseKeyError::Kind::unreadableKeyFile);
}

TEST(ContainerKeyFileTest, LoadRestrictsALooseFileToOwnerOnly) {
    Fixture f;
    const fs::path path = f.throwaway / "database.key";
    writeFile(path, sampleHex);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(ContainerKeyFile(f.throwaway).load());
    EXPECT_EQ(fileMode(path), 0600u);
}

TEST(ContainerKeyFileTest, RefusesTheDefaultDataFolderAndBelow) {
    Fixture f;
    for (const fs::path& folder : {f.realContainer, f.realContainer / "nested", f.temporary / "data" / "MORROWLAKE"}) {
        fs::create_directories(folder);
        writeFile(folder / "database.key", sampleHex);
        ContainerKeyFile file(folder);
        EXPECT_EQ(thrownKind([&] { file.load(); }), DatabaseKeyError::Kind::keyFileInRealContainer) << folder;
        EXPECT_EQ(thrownKind([&] { file.deleteKey(); }), DatabaseKeyError::Kind::keyFileInRealContainer) << folder;
        fs::remove(folder / "database.key");
        EXPECT_EQ(thrownKind([&] { file.save(DatabaseKey::random()); }), DatabaseKeyError::Kind::keyFileInRealContainer)
            << folder;
        EXPECT_FALSE(fs::exists(folder / "database.key")) << folder;
    }

    // A link to the default folder is the default folder.
    fs::create_directory_symlink(f.realContainer, f.temporary / "link");
    EXPECT_EQ(thrownKind([&] { ContainerKeyFile(f.temporary / "link").load(); }),
              DatabaseKeyError::Kind::keyFileInRealContainer);
    // A sibling whose name only starts the same is not.
    fs::create_directories(f.temporary / "data" / "Morrowlake2");
    EXPECT_EQ(ContainerKeyFile(f.temporary / "data" / "Morrowlake2").load(), std::nullopt);
}

TEST(ContainerKeyFileTest, DeleteRemovesTheFileAndIgnoresAMissingOne) {
    Fixture f;
    ContainerKeyFile file(f.throwaway);
    file.deleteKey();
    file.save(DatabaseKey::random());
    file.deleteKey();
    EXPECT_FALSE(fs::exists(file.url()));
    EXPECT_EQ(file.load(), std::nullopt);

    // A removal that fails is thrown.
    fs::create_directory(file.url());
    writeFile(file.url() / "inside", "x");
    EXPECT_THROW(file.deleteKey(), FileError);
}

TEST(ContainerKeyFileTest, SaveIntoAMissingFolderThrowsTheFileError) {
    Fixture f;
    EXPECT_THROW(ContainerKeyFile(f.temporary / "absent").save(DatabaseKey::random()), FileError);
}

}  // namespace
}  // namespace morrowlake

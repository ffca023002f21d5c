#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Encryption/InMemoryKeychainStore.hpp"

namespace morrowlake {
namespace {

using Calls = std::vector<std::string>;

struct KeyStoreFixture {
    std::shared_ptr<InMemoryKeychainStore> keychain = std::make_shared<InMemoryKeychainStore>();
    std::shared_ptr<std::atomic<bool>> locked = std::make_shared<std::atomic<bool>>(false);
    KeychainDatabaseKeyStore store =
        KeychainDatabaseKeyStore::over(keychain, [locked = locked] { return locked->load(); });
};

template <typename Body>
DatabaseKeyError::Kind thrownKind(Body&& body) {
    try {
        body();
    } catch (const DatabaseKeyError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no DatabaseKeyError";
    return DatabaseKeyError::Kind::keychain;
}

TEST(KeychainDatabaseKeyStoreTest, SavesLoadsAndDeletesTheDatabaseAccount) {
    KeyStoreFixture f;
    EXPECT_EQ(f.store.load(), std::nullopt);

    DatabaseKey key = DatabaseKey::random();
    f.store.save(key);
    auto items = f.keychain->items();
    ASSERT_EQ(items.count("database"), 1u);
    EXPECT_EQ(items["database"], std::vector<uint8_t>(key.bytes.begin(), key.bytes.end()));
    EXPECT_EQ(f.store.load(), key);

    f.store.deleteKey();
    EXPECT_EQ(f.store.load(), std::nullopt);
    f.store.deleteKey();  // nothing there is no error
}

TEST(KeychainDatabaseKeyStoreTest, SaveRefusesToReplaceAStoredKey) {
    KeyStoreFixture f;
    DatabaseKey first = DatabaseKey::random();
    f.store.save(first);
    EXPECT_EQ(thrownKind([&] { f.store.save(DatabaseKey::random()); }), DatabaseKeyError::Kind::alreadyExists);
    EXPECT_EQ(f.store.load(), first);
}

TEST(KeychainDatabaseKeyStoreTest, LockedScreenRefusesBeforeAnyKeychainCall) {
    KeyStoreFixture f;
    f.store.save(DatabaseKey::random());
    Calls before = f.keychain->calls();
    f.locked->store(true);

    std::function<void()> operations[] = {[&] { f.store.load(); }, [&] { f.store.save(DatabaseKey::random()); },
                                          [&] { f.store.deleteKey(); }};
    for (auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "no error while locked";
        } catch (const DatabaseKeyError& error) {
            EXPECT_EQ(error.kind(), DatabaseKeyError::Kind::keychainLocked);
            EXPECT_STREQ(error.what(),
                         "Morrowlake needs your login keyring to open its history, and the login keyring is unavailable "
                         "while the screen is locked.");
        }
    }
    EXPECT_EQ(f.keychain->calls(), before);
    EXPECT_EQ(f.keychain->items().size(), 1u);
}

TEST(KeychainDatabaseKeyStoreTest, KeychainFailuresBecomeKeyStoreErrors) {
    KeyStoreFixture f;
    f.keychain->setFailure(KeychainStatus{4, "Cannot autolaunch D-Bus without X11 $DISPLAY"});
    std::function<void()> operations[] = {[&] { f.store.load(); }, [&] { f.store.save(DatabaseKey::random()); },
                                          [&] { f.store.deleteKey(); }};
    for (auto& operation : operations) {
        try {
            operation();
            ADD_FAILURE() << "no error";
        } catch (const DatabaseKeyError& error) {
            EXPECT_EQ(error.kind(), DatabaseKeyError::Kind::keychain);
            EXPECT_EQ(error.status(), (KeychainStatus{4, "Cannot autolaunch D-Bus without X11 $DISPLAY"}));
            EXPECT_NE(std::string(error.what()).find("Cannot autolaunch D-Bus"), std::string::npos) << error.what();
        }
    }

    // The keychain's own locked answer is the locked-keychain error.
    f.keychain->setFailure(std::nullopt);
    f.keychain->setLocked(true);
    EXPECT_EQ(thrownKind([&] { f.store.load(); }), DatabaseKeyError::Kind::keychainLocked);
}

TEST(KeychainDatabaseKeyStoreTest, AnItemThatIsNotAKeyIsAKeychainError) {
    KeyStoreFixture f;
    f.keychain->set(std::string_view("not a key"), "database");
    EXPECT_EQ(thrownKind([&] { f.store.load(); }), DatabaseKeyError::Kind::keychain);
}

}  // namespace
}  // namespace morrowlake

#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseKeyring.hpp"
#include "Core/Encryption/ContainerKeyFile.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Encryption/DatabaseKeys.hpp"
#include "Core/Encryption/InMemoryKeychainStore.hpp"
#include "Core/Foundation/AppPaths.hpp"
#include "Support/PrivateKeyring.hpp"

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


// The start-ups of a desktop's keyring states, each on a private bus in a child process (libsecret's
// connection ends the process that holds it when the bus goes away; _exit skips the leak checker's
// report on GLib's lasting allocations).

const char* const noDefaultKeyringSentence =
    "Your desktop has no default keyring. Create one in Passwords and Keys, or unlock it, then choose Try again.";

int keyringFailure(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
}

// The start-up's key step: prepare the key for a database in `folder`, then open it.
std::optional<DatabaseKey> startWith(DatabaseKeyStoring& store, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    AppPaths paths(folder);
    DatabaseKeyring::Prepared prepared = DatabaseKeyring::prepare(paths.databaseURL(), store, Instant{});
    Database::open(paths.databaseURL(), prepared.key, paths.preMigrationBackupURL());
    if (prepared.setAside) return std::nullopt;
    return prepared.key;
}

// A refused start must end in the one sentence, with no D-Bus object path in it.
int expectNoDefaultKeyring(const std::function<void()>& start) {
    try {
        start();
    } catch (const DatabaseKeyError& error) {
        std::string said = error.what();
        if (error.kind() != DatabaseKeyError::Kind::noDefaultKeyring) return keyringFailure("another failure: " + said);
        if (said != noDefaultKeyringSentence) return keyringFailure("said: " + said);
        if (said.find("/org/freedesktop") != std::string::npos) return keyringFailure("a path: " + said);
        if (!error.status() || error.status()->message.empty()) return keyringFailure("no reason kept for the log");
        return 0;
    } catch (const std::exception& error) {
        return keyringFailure(std::string("another error: ") + error.what());
    }
    return keyringFailure("started without a keyring");
}

int startWithoutALoginKeyring(const std::filesystem::path& folder) {
    KeychainDatabaseKeyStore keys({}, [] { return false; });
    // No prompter answers on the private bus: the creation's prompt cannot be shown.
    return expectNoDefaultKeyring([&] { startWith(keys, folder); });
}

int startWithALockedKeyring(const std::filesystem::path& folder) {
    KeychainDatabaseKeyStore keys({}, [] { return false; });
    std::optional<DatabaseKey> first = startWith(keys, folder);
    if (!first) return keyringFailure("the first start set a database aside");
    KeychainDatabaseKeyStore again({}, [] { return false; });
    if (startWith(again, folder) != first) return keyringFailure("the next start did not open the same database");

    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (service == nullptr) return keyringFailure("no service to lock");
    GList* collections = secret_service_get_collections(service);
    int locked = secret_service_lock_sync(service, collections, nullptr, nullptr, &error);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);
    if (locked <= 0) return keyringFailure("the keyring did not lock");
    // The unlock prompt cannot be shown either.
    return expectNoDefaultKeyring([&] {
        KeychainDatabaseKeyStore locked({}, [] { return false; });
        startWith(locked, folder);
    });
}

int startWithoutASecretService(const std::filesystem::path& container) {
    AppPaths paths(container);
    if (!paths.isDefaultContainer()) return keyringFailure("not the default data folder");
    std::unique_ptr<DatabaseKeyStoring> keyring = DatabaseKeys::store(paths, {});
    try {
        startWith(*keyring, container);
        return keyringFailure("started without a Secret Service");
    } catch (const DatabaseKeyError& error) {
        if (error.kind() != DatabaseKeyError::Kind::noSecretService)
            return keyringFailure(std::string("another failure: ") + error.what());
    }
    // The person keeps the key in a file; the next start finds it there and opens the same database.
    std::optional<DatabaseKey> first = startWith(*DatabaseKeys::keyFile(paths), container);
    if (!first) return keyringFailure("choosing the file set a database aside");
    struct stat st {};
    if (::stat((container / "database.key").c_str(), &st) != 0 || (st.st_mode & 0777) != 0600)
        return keyringFailure("no owner-only database.key");
    if (!DatabaseKeys::keptInFile(paths)) return keyringFailure("the choice is not remembered");
    std::unique_ptr<DatabaseKeyStoring> next = DatabaseKeys::store(paths, {});
    if (dynamic_cast<ContainerKeyFile*>(next.get()) == nullptr) return keyringFailure("the next start asks the keyring");
    if (startWith(*next, container) != first) return keyringFailure("the next start opened another database");
    return 0;
}

struct KeyringCase {
    const char* name;
    testing::PrivateKeyring::Keyring keyring;
    int (*start)(const std::filesystem::path&);
};

TEST(KeychainDatabaseKeyStoreTest, EachKeyringStateStartsOrSaysWhatToDo) {
    using Keyring = testing::PrivateKeyring::Keyring;
    const KeyringCase cases[] = {
        {"no login keyring behind the default alias", Keyring::noLoginKeyring, startWithoutALoginKeyring},
        {"a locked login keyring", Keyring::unlockedLogin, startWithALockedKeyring},
        {"no Secret Service on the bus", Keyring::none, startWithoutASecretService},
    };
    for (const KeyringCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::PrivateKeyring keyring(c.keyring);
        if (!keyring.reason().empty()) GTEST_SKIP() << keyring.reason();
        std::filesystem::path container = keyring.defaultContainer();
        auto start = c.start;
        EXPECT_EXIT(::_exit(start(container)), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace morrowlake

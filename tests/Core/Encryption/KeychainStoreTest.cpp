#include "Core/Encryption/KeychainStore.hpp"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Encryption/KeychainDatabaseKeyStore.hpp"
#include "Core/Encryption/KeychainError.hpp"
#include "Core/Foundation/SecureRandom.hpp"
#include "Support/PrivateKeyring.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

KeychainError::Kind thrownKeychainKind(const std::function<void()>& body) {
    try {
        body();
    } catch (const KeychainError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no KeychainError";
    return KeychainError::Kind::notFound;
}

TEST(KeychainStoreTest, DefaultsToTheApplicationService) {
    EXPECT_STREQ(KeychainStore::defaultService, "com.morrowlake.app");
    EXPECT_EQ(KeychainStore().service(), "com.morrowlake.app");
    EXPECT_EQ(KeychainStore::label("database"), "Morrowlake database key");
}

// With no reachable session bus, any keyring call would fail with a status; locked must win first.
TEST(KeychainStoreTest, LockedRefusesWithoutTouchingTheKeyring) {
    testing::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/morrowlake-test-bus");
    std::atomic<int> asked{0};
    KeychainStore store("com.morrowlake.test", [&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(thrownKeychainKind([&] { store.data("database"); }), KeychainError::Kind::interactionNotAllowed);
    EXPECT_EQ(thrownKeychainKind([&] { store.set(std::string_view("secret"), "database"); }),
              KeychainError::Kind::interactionNotAllowed);
    EXPECT_EQ(thrownKeychainKind([&] { store.remove("database"); }), KeychainError::Kind::interactionNotAllowed);
    EXPECT_EQ(asked.load(), 3);
}

TEST(KeychainStoreTest, UnreachableSecretServiceIsAStatusError) {
    testing::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/morrowlake-test-bus");
    KeychainStore store("com.morrowlake.test", [] { return false; });
    std::function<void()> calls[] = {[&] { store.data("database"); },
                                     [&] { store.set(std::string_view("secret"), "database"); },
                                     [&] { store.remove("database"); }};
    for (auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "a keyring call succeeded without a bus";
        } catch (const KeychainError& error) {
            EXPECT_EQ(error.kind(), KeychainError::Kind::unexpectedStatus);
            EXPECT_EQ(std::string(error.what()).rfind("Keyring error: ", 0), 0u) << error.what();
        }
    }
}

// Runs only where an unlocked Secret Service answers (a desktop session); CI has none.
TEST(KeychainStoreTest, RoundTripThroughTheSecretService) {
    std::vector<uint8_t> suffix = SecureRandom::bytes(6);
    std::string service = "com.morrowlake.test.";
    for (uint8_t byte : suffix) service += std::to_string(byte);
    KeychainStore store(service, [] { return false; });
    KeychainDatabaseKeyStore::disallowPrompts();  // a developer's locked keyring skips, never prompts
    try {
        store.data("probe");
    } catch (const KeychainError& error) {
        GTEST_SKIP() << "no Secret Service: " << error.what();
    }

    std::vector<uint8_t> first = {0, 1, 2, 255};
    store.set(first, "account");
    EXPECT_EQ(store.data("account"), first);
    store.set(std::string_view("second"), "account");  // updates the same item
    EXPECT_EQ(store.data("account"), (std::vector<uint8_t>{'s', 'e', 'c', 'o', 'n', 'd'}));
    EXPECT_EQ(KeychainStore("com.morrowlake.test.other", [] { return false; }).data("account"), std::nullopt);
    EXPECT_TRUE(store.remove("account"));
    EXPECT_FALSE(store.remove("account"));
    EXPECT_EQ(store.data("account"), std::nullopt);
}

#define CHECK(condition)                                                          \
    do {                                                                          \
        if (!(condition)) {                                                       \
            fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition); \
            return 1;                                                             \
        }                                                                         \
    } while (0)

// Runs in a child process, against the private Secret Service of the test below.
int exercisePrivateKeyring() {
    KeychainStore store("com.morrowlake.test", [] { return false; });
    bool ready = false;
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        try {
            store.data("probe");
            ready = true;
        } catch (const KeychainError&) {
            ::usleep(100'000);
        }
    }
    CHECK(ready);

    std::vector<uint8_t> bytes = {0, 1, 2, 255};
    CHECK(store.data("account") == std::nullopt);
    store.set(bytes, "account");
    CHECK(store.data("account") == bytes);
    store.set(std::string_view("text"), "account");
    CHECK(store.data("account") == (std::vector<uint8_t>{'t', 'e', 'x', 't'}));
    CHECK(store.remove("account"));
    CHECK(!store.remove("account"));

    KeychainDatabaseKeyStore keys({}, [] { return false; });
    DatabaseKey key = DatabaseKey::random();
    keys.save(key);
    CHECK(keys.load() == key);
    try {
        keys.save(DatabaseKey::random());
        CHECK(false);
    } catch (const DatabaseKeyError& error) {
        CHECK(error.kind() == DatabaseKeyError::Kind::alreadyExists);
    }

    // Lock the keyring; with prompts off nothing may unlock it.
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    CHECK(service != nullptr);
    GList* collections = secret_service_get_collections(service);
    CHECK(secret_service_lock_sync(service, collections, nullptr, nullptr, &error) > 0);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);

    KeychainDatabaseKeyStore::disallowPrompts();
    for (int operation = 0; operation < 3; ++operation) {
        try {
            if (operation == 0) keys.load();
            if (operation == 1) keys.deleteKey();
            if (operation == 2) KeychainStore("com.morrowlake.test.new", [] { return false; }).set(bytes, "x");
            CHECK(false);
        } catch (const DatabaseKeyError& e) {
            CHECK(e.kind() == DatabaseKeyError::Kind::keychain);
            CHECK(e.status()->message.find("without a prompt") != std::string::npos);
        } catch (const KeychainError& e) {
            CHECK(operation == 2 && e.kind() == KeychainError::Kind::unexpectedStatus);
            CHECK(std::string(e.what()).find("without a prompt") != std::string::npos);
        }
    }
    return 0;
}

// A session bus and gnome-keyring of our own, where both programs are installed.
TEST(KeychainStoreTest, PrivateSecretServiceRoundTripAndNoPromptWhenLocked) {
    testing::PrivateKeyring keyring(testing::PrivateKeyring::Keyring::unlockedLogin);
    // A machine that cannot run a private session bus or keyring has nothing to test against.
    if (!keyring.reason().empty()) GTEST_SKIP() << keyring.reason();
    // In a child: libsecret's bus connection ends the process that holds it when the bus goes away.
    // _exit: the leak checker's report on GLib's lasting allocations is no result of ours.
    EXPECT_EXIT(::_exit(exercisePrivateKeyring()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace morrowlake

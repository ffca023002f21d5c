#include "Access/AccessTokenStore.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Core/Encryption/InMemoryKeychainStore.hpp"
#include "Core/Encryption/KeychainError.hpp"
#include "Support/RecordingLogSink.hpp"

namespace morrowlake {
namespace {

constexpr const char* account = "external-access-token";

bool isURLSafeToken(const std::string& token) {
    if (token.size() != 43) return false;
    for (char c : token) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    }
    return true;
}

std::vector<uint8_t> bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class AccessTokenStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryKeychainStore> keychain = std::make_shared<InMemoryKeychainStore>();
    AccessTokenStore store{keychain};

    std::optional<std::string> stored() const {
        auto items = keychain->items();
        auto found = items.find(account);
        if (found == items.end()) return std::nullopt;
        return std::string(found->second.begin(), found->second.end());
    }
};

TEST_F(AccessTokenStoreTest, NoItemEnsureTokenMakesAndStoresOne) {
    EXPECT_EQ(AccessTokenStore::account(), account);
    EXPECT_EQ(store.token(), std::nullopt);
    EXPECT_FALSE(store.exists());

    const std::string token = store.ensureToken();
    EXPECT_TRUE(isURLSafeToken(token)) << token;
    EXPECT_EQ(stored(), token);
    EXPECT_EQ(store.token(), token);
    EXPECT_TRUE(store.exists());
    EXPECT_EQ(store.ensureToken(), token);  // an existing token is kept
}

TEST_F(AccessTokenStoreTest, EmptyOrNonUTF8DataIsNoTokenAndIsReplaced) {
    for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{}, std::vector<uint8_t>{0xFF, 0xFE, 'a'}}) {
        keychain->set(data, account);
        EXPECT_EQ(store.token(), std::nullopt);
        EXPECT_FALSE(store.exists());
        const std::string token = store.ensureToken();
        EXPECT_TRUE(isURLSafeToken(token));
        EXPECT_EQ(stored(), token);
    }
}

TEST_F(AccessTokenStoreTest, StoredTextIsReturnedUntrimmed) {
    keychain->set(bytes(" abc \n"), account);
    EXPECT_EQ(store.token(), " abc \n");
    EXPECT_EQ(store.ensureToken(), " abc \n");
}

TEST_F(AccessTokenStoreTest, LockedScreenGivesNoTokenAndEnsureTokenLeavesTheStoredOneAlone) {
    const std::string token = store.ensureToken();
    keychain->setLocked(true);
    EXPECT_EQ(store.token(), std::nullopt);
    EXPECT_FALSE(store.exists());
    try {
        store.ensureToken();
        ADD_FAILURE() << "ensureToken gave a token while locked";
    } catch (const KeychainError& error) {
        EXPECT_EQ(error.kind(), KeychainError::Kind::interactionNotAllowed);
    }
    EXPECT_THROW(store.regenerate(), KeychainError);
    EXPECT_THROW(store.remove(), KeychainError);
    keychain->setLocked(false);
    EXPECT_EQ(stored(), token);
    EXPECT_EQ(store.token(), token);
}

TEST_F(AccessTokenStoreTest, AFailedStoreKeepsThePreviousToken) {
    const std::string token = store.ensureToken();
    keychain->setFailure(KeychainStatus{-1, "the keyring daemon went away"});
    EXPECT_EQ(store.token(), std::nullopt);
    EXPECT_THROW(store.ensureToken(), KeychainError);
    EXPECT_THROW(store.regenerate(), KeychainError);
    keychain->setFailure(std::nullopt);
    EXPECT_EQ(stored(), token);
}

TEST_F(AccessTokenStoreTest, RegenerateTwiceStoresOnlyTheSecond) {
    const std::string first = store.regenerate();
    const std::string second = store.regenerate();
    EXPECT_NE(first, second);
    EXPECT_TRUE(isURLSafeToken(first));
    EXPECT_TRUE(isURLSafeToken(second));
    EXPECT_EQ(stored(), second);
    EXPECT_EQ(store.token(), second);
}

TEST_F(AccessTokenStoreTest, RemoveIsTrueOnceThenFalse) {
    store.ensureToken();
    EXPECT_TRUE(store.remove());
    EXPECT_FALSE(store.remove());
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(store.exists());
}

TEST_F(AccessTokenStoreTest, IssuingIsLoggedWithoutTheToken) {
    testing::ScopedLogRecording recording;
    const std::string token = store.regenerate();
    keychain->setLocked(true);
    store.token();
    EXPECT_THROW(store.ensureToken(), KeychainError);
    keychain->setLocked(false);

    bool issued = false;
    for (const LogRecord& record : recording.sink->records()) {
        EXPECT_EQ(record.message.find(token), std::string::npos) << record.message;
        for (const auto& [name, value] : record.extraFields) EXPECT_EQ(value.find(token), std::string::npos);
        if (record.message == "Issued a new local API token") {
            issued = true;
            EXPECT_EQ(record.category, "access");
            EXPECT_EQ(record.level, LogLevel::notice);
        }
    }
    EXPECT_TRUE(issued);
}

TEST_F(AccessTokenStoreTest, StandsInThroughTheProvidingInterface) {
    AccessTokenProviding& provider = store;
    EXPECT_EQ(provider.token(), std::nullopt);
    const std::string token = provider.ensureToken();
    EXPECT_EQ(provider.token(), token);
    EXPECT_NE(provider.regenerate(), token);
}

}  // namespace
}  // namespace morrowlake

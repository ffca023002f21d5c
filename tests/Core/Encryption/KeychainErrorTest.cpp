#include "Core/Encryption/KeychainError.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(KeychainErrorTest, DescriptionsOfEachCase) {
    struct Case {
        KeychainError error;
        KeychainError::Kind kind;
        const char* text;
    } cases[] = {
        {KeychainError::unexpectedStatus({2, "The name org.freedesktop.secrets was not provided"}),
         KeychainError::Kind::unexpectedStatus, "Keyring error: The name org.freedesktop.secrets was not provided"},
        {KeychainError::unexpectedStatus({-25308, ""}), KeychainError::Kind::unexpectedStatus,
         "Keyring error: status -25308"},
        {KeychainError::notFound("database"), KeychainError::Kind::notFound,
         "No keyring item for \u201Cdatabase\u201D."},
        {KeychainError::interactionNotAllowed(), KeychainError::Kind::interactionNotAllowed,
         "The login keyring is unavailable while it is locked."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_STREQ(c.error.what(), c.text);
    }
    EXPECT_EQ(cases[1].error.status()->code, -25308);
    EXPECT_EQ(cases[2].error.account(), "database");
}

}  // namespace
}  // namespace morrowlake

#include "Core/Settings/ExternalAccess.hpp"

#include <gtest/gtest.h>

#include <set>

namespace morrowlake {
namespace {

std::string bullets(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += "\u2022";
    return out;
}

TEST(ExternalAccessTest, MaskToken) {
    const std::pair<std::string, std::string> cases[] = {
        {"", bullets(8)},
        {"abcdefgh", bullets(8)},
        {"abcdefghijkl", bullets(12)},
        {"abcdefghijklm", "abcd" + bullets(8) + "jklm"},
        {"ABCD_efghijklmnopqrstuvwxyz0123456789-ABCDE", "ABCD" + bullets(8) + "BCDE"},
        // characters as the user sees them, not bytes
        {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", bullets(9)},
        {"\u00e9bcdefghijkl\u00fc", "\u00e9bcd" + bullets(8) + "jkl\u00fc"},
    };
    for (const auto& [token, masked] : cases) EXPECT_EQ(ExternalAccess::maskToken(token), masked) << token;
}

TEST(ExternalAccessTest, ConstantTimeEquals) {
    struct Case {
        std::string lhs, rhs;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"token-abc", "token-abc", true},
        {"token-abc", "token-abd", false},
        {"token-abc", "token-ab", false},
        {"token-ab", "token-abc", false},
        {"", "x", false},
        {std::string("ab\0", 3), "ab", false},  // a trailing zero byte is not the padding
        {"ab", std::string("ab\0", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(ExternalAccess::constantTimeEquals(c.lhs, c.rhs), c.equal) << c.lhs;
}

TEST(ExternalAccessTest, MakeTokenIsFortyThreeURLSafeCharacters) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        std::string token = ExternalAccess::makeToken();
        ASSERT_EQ(token.size(), 43u);
        for (char c : token) {
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << token;
        }
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_STREQ(ExternalAccess::tokenKeychainAccount, "external-access-token");
}

}  // namespace
}  // namespace morrowlake

#include "Core/Presentation/DatabaseWording.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

TEST(DatabaseWordingTest, FixedTexts) {
    EXPECT_EQ(DatabaseWording::storage,
              "Everything Morrowlake records stays on this computer, in a database file encrypted at rest. Its key is "
              "kept in your login keyring, or, for a data folder other than the default, in the owner-only "
              "database.key file beside it. While the keyring is unlocked, any program running as you can ask for "
              "the key; AI agents reach your history only through Morrowlake\u2019s helper and the scopes you "
              "allow.");
    EXPECT_EQ(DatabaseWording::accessDoor,
              "Agents reach your history only through Morrowlake\u2019s helper, which follows this switch. The "
              "switch is kept in the encrypted database, beside your history.");
    EXPECT_EQ(DatabaseWording::consentNotSaved,
              "Your Access choice could not be saved where Morrowlake\u2019s helper reads it, so agents that "
              "connect through the helper may still be served under your previous choice. Try again.");
}

TEST(DatabaseWordingTest, SetAsideNoticeInsertsTheNameUnchanged) {
    EXPECT_EQ(DatabaseWording::setAsideNotice("morrowlake.sqlite.unreadable-2026-03-03 \"x\""),
              "Morrowlake could not unlock its earlier history: the key that encrypted it is no longer in your "
              "login keyring. The old database is kept as morrowlake.sqlite.unreadable-2026-03-03 \"x\" and "
              "recording continues in a new one.");
    // A key that is there and a damaged file are told apart.
    EXPECT_EQ(DatabaseWording::setAsideNotice("morrowlake-set-aside-20240501-123000.sqlite", true),
              "Morrowlake could not read its earlier history: the database file is damaged (its key is still in your "
              "login keyring). The old database is kept as morrowlake-set-aside-20240501-123000.sqlite and "
              "recording continues in a new one.");
}

}  // namespace
}  // namespace morrowlake

#include "Access/AccessError.hpp"

#include <gtest/gtest.h>

namespace morrowlake {
namespace {

struct ErrorCase {
    AccessError error;
    const char* code;
    int status;
    const char* message;
};

TEST(AccessErrorTest, EachCaseHasItsCodeStatusAndSentence) {
    const ErrorCase cases[] = {
        {AccessError::scopeOff(AccessScope::stats), "scope_off", 403,
         "The “Daily statistics” scope is off in Morrowlake › Settings › Access, so this call "
         "returns nothing. This restriction does not establish whether particular records exist."},
        {AccessError::scopeOff(AccessScope::rawEvents), "scope_off", 403,
         "The “Raw events” scope is off in Morrowlake › Settings › Access, so this call returns "
         "nothing. This restriction does not establish whether particular records exist."},
        {AccessError::scopeOff(AccessScope::places), "scope_off", 403,
         "The “Place names” scope is off in Morrowlake › Settings › Access, so this call returns "
         "nothing. This restriction does not establish whether particular records exist."},
        {AccessError::scopeOff(AccessScope::digests), "scope_off", 403,
         "The “Digests and threads” scope is off in Morrowlake › Settings › Access, so this call "
         "returns nothing. This restriction does not establish whether particular records exist."},
        {AccessError::badArgument("q must be at least 2 characters."), "bad_argument", 400,
         "q must be at least 2 characters."},
        {AccessError::badArgument(""), "bad_argument", 400, ""},
        {AccessError::notFound("No thread with id t-1."), "not_found", 404, "No thread with id t-1."},
        {AccessError::notFound("No thread with id t-1"), "not_found", 404,
         "No thread with id t-1 — nothing stored under that key."},
        {AccessError::notFound(""), "not_found", 404, " — nothing stored under that key."},
        {AccessError::disabled(), "access_disabled", 403,
         "External access is turned off. Open Morrowlake › Settings › Access and turn on “Let other "
         "tools read Morrowlake’s data”. Nothing is readable until then."},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.error.code(), c.code);
        EXPECT_EQ(c.error.httpStatus(), c.status);
        EXPECT_EQ(c.error.errorDescription(), c.message);
        EXPECT_STREQ(c.error.what(), c.message);
    }
    EXPECT_STREQ(AccessError::internalMessage, "Morrowlake could not answer this read. Details are in its private log.");
}

TEST(AccessErrorTest, EqualityComparesTheCaseAndItsPayload) {
    EXPECT_EQ(AccessError::disabled(), AccessError::disabled());
    EXPECT_EQ(AccessError::scopeOff(AccessScope::stats), AccessError::scopeOff(AccessScope::stats));
    EXPECT_NE(AccessError::scopeOff(AccessScope::stats), AccessError::scopeOff(AccessScope::rawEvents));
    EXPECT_EQ(AccessError::badArgument("x"), AccessError::badArgument("x"));
    EXPECT_NE(AccessError::badArgument("x"), AccessError::badArgument("y"));
    // The same text under another case is another error.
    EXPECT_NE(AccessError::badArgument("x."), AccessError::notFound("x."));
    EXPECT_NE(AccessError::disabled(), AccessError::scopeOff(AccessScope::places));
}

}  // namespace
}  // namespace morrowlake

#include "Access/AccessQueries.hpp"

#include <gtest/gtest.h>

#include "Access/AccessJSON.hpp"
#include "Support/AccessFixtures.hpp"
#include "Support/QueryPlan.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

using testing::AccessFixture;
using Scope = ChangeStore::Scope;

const std::string emptyNote =
    "No rows matched these dates and this path prefix. Check changes_under from the changes tree, the filter and "
    "actual coverage; this is not proof of zero changes or that retention deleted them.";

class AccessQueriesChangesTest : public ::testing::Test {
protected:
    AccessFixture fixture;
    const AccessQueries queries = fixture.queries(AccessFixture::on());

    int64_t row(int64_t bucketTs, const std::string& root, const std::string& path, int64_t here = 1,
                int64_t away = 0, int64_t agent = 0, int64_t flags = 0, bool isDir = false) {
        return fixture.database->write([&](Connection& db) {
            return *db.insert(
                "INSERT INTO changes (bucket_ts, root, path, is_dir, here, away, agent, flags) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {bucketTs, root, path, isDir, here, away, agent, flags});
        });
    }
    std::vector<std::string> paths(const AccessChangesResponse& page) {
        std::vector<std::string> out;
        for (const AccessChangeRow& change : page.rows) out.push_back(change.root + ":" + change.path);
        return out;
    }
};

// The forms of `under` on Linux paths, against three roots whose display prefixes are
// "Projects", "work/site" and "data/site".
TEST_F(AccessQueriesChangesTest, ScopesOfUnderFollowPrefixesThenPathsThenEveryRoot) {
    testing::ScopedEnvironment home("HOME", "/home/u");
    const std::vector<std::string> roots = {"/home/u/Projects", "/home/u/work/site", "/srv/data/site"};
    auto everyRoot = [&](const std::string& relative) {
        std::vector<Scope> all;
        for (const std::string& root : roots) all.push_back({root, relative});
        return all;
    };
    struct Case {
        std::string under;
        std::vector<Scope> expected;
    };
    const std::vector<Case> table = {
        // A prefix match hides the relative reading under the other roots.
        {"Projects/app", {{"/home/u/Projects", "app"}}},
        {"Projects", {{"/home/u/Projects", ""}}},
        {"Projects/app/./src//", {{"/home/u/Projects", "app/src"}}},
        {"work/site/css", {{"/home/u/work/site", "css"}}},
        {"/home/u/Projects/", {{"/home/u/Projects", ""}}},
        {"/home/u/Projects/app/x", {{"/home/u/Projects", "app/x"}}},
        {"~/Projects", {{"/home/u/Projects", ""}}},
        {"~/Projects/app", {{"/home/u/Projects", "app"}}},
        {"  /srv/data/site/img  ", {{"/srv/data/site", "img"}}},
        // A relative path under every root; the cleaned text, ".." kept.
        {"src", everyRoot("src")},
        {"a//b/./c/", everyRoot("a/b/c")},
        {"../x", everyRoot("../x")},
        // A last name two roots share is no prefix.
        {"site", everyRoot("site")},
        // Nothing: "/", outside every root, a parent of a root, a home path outside, blanks.
        {"/", {}},
        {"/etc/hosts", {}},
        {"/home/u", {}},
        {"/home/u/Projects-old", {}},
        {"~/elsewhere", {}},
        {"~", {}},
        {"", {}},
        {"   ", {}},
        {"\t", {}},
        {"./", {}},
        // Case is part of the text.
        {"projects/app", everyRoot("projects/app")},
    };
    for (const Case& row : table) {
        SCOPED_TRACE("under “" + row.under + "”");
        EXPECT_EQ(AccessQueries::scopes(row.under, roots), row.expected);
    }
    EXPECT_EQ(AccessQueries::scopes("src", {}), std::vector<Scope>{});
    // A prefix is made over every root: alone, a root's prefix is its last name.
    EXPECT_EQ(AccessQueries::scopes("site/css", {"/srv/data/site"}), (std::vector<Scope>{{"/srv/data/site", "css"}}));
    // A prefix that is a whole path ("/b" beside "/a/b") still matches as written.
    EXPECT_EQ(AccessQueries::scopes("/b/x", {"/a/b", "/b"}), (std::vector<Scope>{{"/b", "x"}}));
    EXPECT_EQ(AccessQueries::scopes("a/b/x", {"/a/b", "/b"}), (std::vector<Scope>{{"/a/b", "x"}}));
}

// The filter runs in the database: a folder and what lies below it, compared byte for byte.
TEST_F(AccessQueriesChangesTest, UnderKeepsAFolderAndItsSubtreeOnly) {
    const int64_t bucket = fixture.at(2024, 4, 5, 9);
    for (const char* path : {"", "app", "app/x", "apple", "App/x", "my_app/x", "myXapp/x", "src/main.cpp"}) {
        row(bucket, "/home/u/Projects", path);
    }
    row(bucket, "/srv/site", "app/y");
    row(bucket, "/srv/site", "src");
    struct Case {
        std::optional<std::string> under;
        std::vector<std::string> expected;
    };
    const std::vector<Case> table = {
        {"Projects/app", {"/home/u/Projects:app", "/home/u/Projects:app/x"}},
        {"app", {"/home/u/Projects:app", "/home/u/Projects:app/x", "/srv/site:app/y"}},
        {"my_app", {"/home/u/Projects:my_app/x"}},
        {"src", {"/home/u/Projects:src/main.cpp", "/srv/site:src"}},
        {"/srv/site", {"/srv/site:app/y", "/srv/site:src"}},
        {"Projects",
         {"/home/u/Projects:", "/home/u/Projects:app", "/home/u/Projects:app/x", "/home/u/Projects:apple",
          "/home/u/Projects:App/x", "/home/u/Projects:my_app/x", "/home/u/Projects:myXapp/x",
          "/home/u/Projects:src/main.cpp"}},
        {"   ", {}},
        {"/", {}},
        {"/home/u", {}},
    };
    for (const Case& row : table) {
        SCOPED_TRACE(row.under.value_or("(none)"));
        AccessChangesResponse page = queries.changes("2024-04-05", "2024-04-05", row.under, std::nullopt, std::nullopt);
        EXPECT_EQ(paths(page), row.expected);
        EXPECT_EQ(page.notes.size(), row.expected.empty() ? 3u : 2u);
        if (row.expected.empty()) {
            EXPECT_EQ(page.notes.back(), emptyNote);
        }
    }
    // Absent and empty filter nothing.
    EXPECT_EQ(queries.changes("2024-04-05", "2024-04-05", std::nullopt, std::nullopt, std::nullopt).rows.size(), 10u);
    EXPECT_EQ(queries.changes("2024-04-05", "2024-04-05", "", std::nullopt, std::nullopt).rows.size(), 10u);
}

TEST_F(AccessQueriesChangesTest, PagesMeetAtTheLimitAndContinueWithinOneBucket) {
    const int64_t first = fixture.at(2024, 4, 1, 10), second = first + 900;
    std::vector<int64_t> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(row(second, "/r", "f" + std::to_string(i)));
    for (int i = 0; i < 2; ++i) ids.push_back(row(first, "/r", "g" + std::to_string(i)));
    // Before the range and on the first second after it.
    row(fixture.at(2024, 3, 22, 23, 45), "/r", "before");
    row(fixture.at(2024, 4, 6), "/r", "after");

    // Five rows in the default 14 days: a page of five is whole, a page of three ends on the
    // second bucket's first row and the next page goes on with that bucket's larger ids.
    AccessChangesResponse whole = queries.changes(std::nullopt, std::nullopt, std::nullopt, 5, std::nullopt);
    EXPECT_EQ(whole.from, "2024-03-23");
    EXPECT_EQ(whole.to, "2024-04-05");
    ASSERT_EQ(whole.rows.size(), 5u);
    EXPECT_FALSE(whole.truncated);
    EXPECT_FALSE(whole.nextCursor);
    EXPECT_EQ(whole.rows[0].id, ids[3]);
    EXPECT_EQ(whole.rows[2].id, ids[0]);

    AccessChangesResponse cut = queries.changes(std::nullopt, std::nullopt, std::nullopt, 3, std::nullopt);
    ASSERT_EQ(cut.rows.size(), 3u);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.nextCursor, std::to_string(second) + "." + std::to_string(ids[0]));
    AccessChangesResponse rest = queries.changes(std::nullopt, std::nullopt, std::nullopt, 3, cut.nextCursor);
    ASSERT_EQ(rest.rows.size(), 2u);
    EXPECT_EQ(rest.rows[0].id, ids[1]);
    EXPECT_EQ(rest.rows[1].id, ids[2]);
    EXPECT_FALSE(rest.truncated);
    EXPECT_FALSE(rest.nextCursor);

    // Limits are clamped: 0 and below give one row, 5000 the maximum.
    for (int64_t limit : {int64_t{0}, int64_t{-3}}) {
        AccessChangesResponse one = queries.changes(std::nullopt, std::nullopt, std::nullopt, limit, std::nullopt);
        EXPECT_EQ(one.rows.size(), 1u);
        EXPECT_TRUE(one.truncated);
    }
    EXPECT_EQ(queries.changes(std::nullopt, std::nullopt, std::nullopt, 5000, std::nullopt).rows.size(), 5u);
    // A cursor past the last row is an empty page, not an error.
    AccessChangesResponse past =
        queries.changes(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::to_string(second) + ".999999");
    EXPECT_TRUE(past.rows.empty());
    EXPECT_EQ(past.notes.back(), emptyNote);
}

TEST_F(AccessQueriesChangesTest, ARowCarriesItsTotalAndFlagNames) {
    const int64_t id = row(fixture.at(2024, 4, 5, 9), "/r", "a/b", 3, 2, 4, 15, true);
    row(fixture.at(2024, 4, 5, 9, 15), "/r", "c");
    AccessChangesResponse page = queries.changes("2024-04-05", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.rows[0], AccessChangeRow(id, fixture.at(2024, 4, 5, 9), "/r", "a/b", true, 3, 2, 4, 5,
                                            {"bulk_copy", "coalesced", "collapsed", "flood"}));
    EXPECT_EQ(page.rows[1].flags, std::vector<std::string>{});
    EXPECT_EQ(page.rows[1].total, 1);
    // Every row key is written, slashes as they are; the record reads back.
    const std::string json = AccessJSON::string(page);
    EXPECT_NE(json.find(R"({"agent":4,"away":2,"bucket_ts":)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("flags":[],"here":1,"id":)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("path":"a/b")"), std::string::npos);
    EXPECT_EQ(AccessJSON::decoder().decode<AccessChangesResponse>(json), page);
    EXPECT_EQ(AccessChangeRow(ChangeRow{}).id, 0);
}

// Every read of a call seeks: the roots, and the page in bucket order over any number of
// roots, without collecting and sorting the whole range.
TEST_F(AccessQueriesChangesTest, EveryReadSeeksInOrder) {
    for (int root = 0; root < 20; ++root) row(fixture.at(2024, 4, 5, 9), "/r" + std::to_string(root), "src/lib/a");
    testing::StatementLog log(*fixture.database);
    for (const std::optional<std::string>& under : {std::optional<std::string>(), std::optional<std::string>("src/lib"),
                                                    std::optional<std::string>("r3/src")}) {
        for (const std::optional<std::string>& cursor : {std::optional<std::string>(), std::optional<std::string>("1.2")}) {
            queries.changes(std::nullopt, std::nullopt, under, 5, cursor);
        }
    }
    size_t reads = 0;
    for (const std::string& statement : log.statements()) {
        if (statement.find("FROM changes") == std::string::npos) continue;
        ++reads;
        SCOPED_TRACE(statement);
        std::vector<std::string> plan = testing::queryPlan(*fixture.database, statement);
        EXPECT_EQ(testing::historyScans(plan), std::vector<std::string>{});
        for (const std::string& line : plan) EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << line;
    }
    EXPECT_GE(reads, 4u);
}

// Outside text reaches the database only as bound values.
TEST(AccessQueriesChangesHostileTest, HostileUnderLeavesTheTableUnchanged) {
    testing::TemporaryDirectory folder;
    AccessFixture fixture(Database::open(folder / "morrowlake.sqlite", DatabaseKey::random()));
    fixture.database->write([&](Connection& db) {
        db.execute("INSERT INTO changes (bucket_ts, root, path, is_dir, here, away, agent, flags) "
                   "VALUES (?, '/r', 'a%b', 0, 1, 0, 0, 0)",
                   {fixture.at(2024, 4, 5, 9)});
    });
    const auto before = fixture.dump();
    const AccessQueries queries = fixture.queries(AccessFixture::on());
    for (const std::string under : {"'; DROP TABLE changes; --", "%", "_", "a%", "r/%", "\\", "/r/a%b' OR '1'='1"}) {
        SCOPED_TRACE(under);
        EXPECT_TRUE(queries.changes(std::nullopt, std::nullopt, under, std::nullopt, std::nullopt).rows.empty());
    }
    EXPECT_EQ(queries.changes(std::nullopt, std::nullopt, "a%b", std::nullopt, std::nullopt).rows.size(), 1u);
    EXPECT_EQ(fixture.dump(), before);
}

}  // namespace
}  // namespace morrowlake

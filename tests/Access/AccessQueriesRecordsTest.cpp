// The answers of every query over one recorded history, pinned: reads that take a finished
// day from its stored records while they are current answer exactly what the derivation from
// raw rows answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessError.hpp"
#include "Access/AccessQueries.hpp"
#include "Support/GoldenFile.hpp"
#include "Support/RecordedHistory.hpp"

namespace morrowlake::testing {
namespace {

using Text = std::optional<std::string>;

class AccessQueriesRecordsTest : public ::testing::Test {
protected:
    RecordedHistory history;

    Text day(int offset) const { return history.day(offset); }

    struct Case {
        std::string name;
        std::function<nlohmann::json(const AccessQueries&)> ask;
    };

    std::vector<Case> cases() const {
        const Text none;
        std::vector<Case> table{
            {"overview", [](const AccessQueries& q) { return q.overview().json(); }},
            {"stats default", [=](const AccessQueries& q) { return q.stats(none, none).json(); }},
            {"stats six weeks to a day ahead", [=, this](const AccessQueries& q) { return q.stats(day(-42), day(2)).json(); }},
            {"stats week", [=, this](const AccessQueries& q) { return q.stats(day(-6), none).json(); }},
            {"stats wifi and agent days", [=, this](const AccessQueries& q) { return q.stats(day(-3), day(-2)).json(); }},
            {"list_days default", [=](const AccessQueries& q) { return q.days(none, none, std::nullopt).json(); }},
            {"list_days six weeks", [=, this](const AccessQueries& q) { return q.days(day(-42), day(2), std::nullopt).json(); }},
            {"places week", [=](const AccessQueries& q) { return q.places(Text("week"), none, none, none, none, false).json(); }},
            {"places 4weeks", [=](const AccessQueries& q) { return q.places(Text("4weeks"), none, none, none, none, false).json(); }},
            {"places quarter", [=](const AccessQueries& q) { return q.places(Text("quarter"), none, none, none, none, false).json(); }},
            {"places changes explained",
             [=, this](const AccessQueries& q) { return q.places(none, none, day(-21), day(-1), Text("changes"), true).json(); }},
            {"changes default", [=](const AccessQueries& q) { return q.changes(none, none, none, std::nullopt, none).json(); }},
            {"changes under a folder",
             [=, this](const AccessQueries& q) { return q.changes(day(-30), none, Text("app/src"), 3, none).json(); }},
            {"changes under an absolute path",
             [=, this](const AccessQueries& q) { return q.changes(day(-30), none, Text("/home/me/code/lib"), std::nullopt, none).json(); }},
            {"events default", [=](const AccessQueries& q) { return q.events(none, none, none, none, 8, none).json(); }},
            {"agent_work default", [=](const AccessQueries& q) { return q.agentWork(none, none, none, std::nullopt, none).json(); }},
        };
        for (int offset : {-40, -20, -10, -5, -3, -2, -1, 0, 2}) {
            const std::string key = *day(offset);
            table.push_back({"get_day " + key, [key](const AccessQueries& q) { return q.day(key, 3).json(); }});
            table.push_back({"day_lanes " + key, [key](const AccessQueries& q) { return q.dayLanes(key).json(); }});
            table.push_back({"places " + key, [key, none](const AccessQueries& q) {
                                 return q.places(none, Text(key), none, none, none, false).json();
                             }});
            table.push_back({"stats " + key, [key](const AccessQueries& q) { return q.stats(key, key).json(); }});
        }
        return table;
    }

    // One line per case; an error answers with its sentence.
    std::string answers(const AccessQueries& queries) const {
        std::string text;
        for (const Case& entry : cases()) {
            nlohmann::json answer;
            try {
                answer = entry.ask(queries);
            } catch (const AccessError& error) {
                answer = {{"error", error.what()}};
            }
            // The counters' migration came after these answers were pinned; it is no part of the history.
            if (answer.contains("database_migrations")) {
                nlohmann::json& migrations = answer["database_migrations"];
                migrations.erase(std::remove(migrations.begin(), migrations.end(), "v11_day_versions"), migrations.end());
            }
            text += nlohmann::json{{"query", entry.name}, {"answer", answer}}.dump() + "\n";
        }
        return text;
    }
};

TEST_F(AccessQueriesRecordsTest, EveryQueryAndRangeAnswersAsTheDerivationFromRawRowsDid) {
    const AccessQueries queries = history.fixture.queries(AccessFixture::on());
    expectSameAsGolden(answers(queries), __FILE__, "AccessQueriesRecordedHistory.jsonl");
}

}  // namespace
}  // namespace morrowlake::testing

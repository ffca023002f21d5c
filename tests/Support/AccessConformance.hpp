#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessError.hpp"
#include "Access/AccessJSON.hpp"
#include "Access/AccessQueries.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake::testing {

// What one call of the conformance table must give: a refusal (code, status, exact message)
// or an answer, of which only the parts that are set are checked.
struct AccessOutcome {
    std::optional<std::string> code;
    int status = 0;
    std::string message;

    std::optional<std::vector<std::string>> omitted;
    std::optional<std::vector<std::string>> notes;
    std::optional<bool> truncated;
    bool checksCursor = false;
    std::optional<std::string> nextCursor;  // when checked: none means the key is absent
    bool cursorPresent = false;             // the key must be there, whatever it says
    std::map<std::string, nlohmann::json> fields;  // top-level key → value
    std::map<std::string, size_t> counts;          // top-level array key → length

    AccessOutcome withOmitted(std::vector<std::string> names) const {
        AccessOutcome copy = *this;
        copy.omitted = std::move(names);
        return copy;
    }
    AccessOutcome withNotes(std::vector<std::string> texts) const {
        AccessOutcome copy = *this;
        copy.notes = std::move(texts);
        return copy;
    }
    // A page that is cut: truncated with some next_cursor; or whole: no next_cursor.
    AccessOutcome cut() const {
        AccessOutcome copy = *this;
        copy.truncated = true;
        copy.cursorPresent = true;
        return copy;
    }
    AccessOutcome whole() const {
        AccessOutcome copy = *this;
        copy.truncated = false;
        copy.checksCursor = true;
        copy.nextCursor.reset();
        return copy;
    }
    AccessOutcome withCursor(std::string cursor) const {
        AccessOutcome copy = *this;
        copy.truncated = true;
        copy.checksCursor = true;
        copy.nextCursor = std::move(cursor);
        return copy;
    }
    AccessOutcome with(const std::string& key, nlohmann::json value) const {
        AccessOutcome copy = *this;
        copy.fields[key] = std::move(value);
        return copy;
    }
    AccessOutcome count(const std::string& key, size_t length) const {
        AccessOutcome copy = *this;
        copy.counts[key] = length;
        return copy;
    }
};

inline AccessOutcome refused(std::string code, int status, std::string message) {
    AccessOutcome outcome;
    outcome.code = std::move(code);
    outcome.status = status;
    outcome.message = std::move(message);
    return outcome;
}
inline AccessOutcome answered() { return AccessOutcome{}; }

// One row: a query, the consent it runs under, and what it must give.
struct AccessCase {
    std::string name;
    ExternalAccessSettings consent;
    std::function<nlohmann::json(const AccessQueries&)> query;
    AccessOutcome expected;
};

// Runs the row on a facade over `queries`' database with the row's consent.
inline void checkAccessCase(const AccessCase& row, const std::function<AccessQueries(ExternalAccessSettings)>& make) {
    SCOPED_TRACE(row.name);
    const AccessOutcome& expected = row.expected;
    nlohmann::json answer;
    try {
        answer = row.query(make(row.consent));
    } catch (const AccessError& error) {
        if (!expected.code) {
            ADD_FAILURE() << "refused: " << error.code() << " " << error.errorDescription();
            return;
        }
        EXPECT_EQ(error.code(), *expected.code);
        EXPECT_EQ(error.httpStatus(), expected.status);
        EXPECT_EQ(error.errorDescription(), expected.message);
        return;
    }
    if (expected.code) {
        ADD_FAILURE() << "answered where " << *expected.code << " was due: " << AccessJSON::dump(answer, false).substr(0, 400);
        return;
    }
    EXPECT_EQ(answer.value("schema_version", -1), 2);
    ASSERT_TRUE(answer.contains("omitted")) << "every record carries omitted";
    if (expected.omitted) {
        EXPECT_EQ(answer["omitted"], nlohmann::json(*expected.omitted));
    }
    if (expected.notes) {
        EXPECT_EQ(answer.value("notes", nlohmann::json()), nlohmann::json(*expected.notes));
    }
    if (expected.truncated) {
        EXPECT_EQ(answer.value("truncated", nlohmann::json()), nlohmann::json(*expected.truncated));
    }
    if (expected.checksCursor) {
        if (expected.nextCursor) {
            EXPECT_EQ(answer.value("next_cursor", nlohmann::json()), nlohmann::json(*expected.nextCursor));
        } else {
            EXPECT_FALSE(answer.contains("next_cursor")) << answer["next_cursor"];
        }
    }
    if (expected.cursorPresent) {
        EXPECT_TRUE(answer.contains("next_cursor"));
    }
    for (const auto& [key, value] : expected.fields) EXPECT_EQ(answer.value(key, nlohmann::json()), value) << key;
    for (const auto& [key, length] : expected.counts) {
        ASSERT_TRUE(answer.contains(key) && answer[key].is_array()) << key;
        EXPECT_EQ(answer[key].size(), length) << key;
    }
}

}  // namespace morrowlake::testing

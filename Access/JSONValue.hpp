#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Access/AccessJSON.hpp"
#include "Core/Foundation/JSONWriter.hpp"
#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// A JSON text that could not be read.
class JSONParseError : public MorrowlakeError {
public:
    enum class Reason {
        malformed,         // not well-formed JSON, or not valid UTF-8
        unsupportedValue,  // a number beyond the double range
        tooDeep,           // nested deeper than JSONValue::maximumDepth
    };
    JSONParseError(Reason reason, const std::string& sentence) : MorrowlakeError(sentence), reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

// The dynamic JSON tree of the external-access library: JSON-RPC messages, tool arguments
// and schemas, error bodies, records turned into trees. An immutable value: containers are
// shared between copies, so copying is cheap and a value may cross threads freely.
class JSONValue {
public:
    enum class Case { boolean, integer, number, string, array, object, null };
    using Array = std::vector<JSONValue>;
    // std::map keeps keys in byte order, the order the writer puts them in.
    using Object = std::map<std::string, JSONValue, std::less<>>;
    using Member = std::pair<std::string, JSONValue>;

    // Deeper input is refused rather than exhausting the stack of the walks over a tree.
    static constexpr size_t maximumDepth = 128;
    static constexpr std::string_view unsupportedValueMessage = "Unsupported JSON value";

    JSONValue() : storage_(nullptr) {}
    JSONValue(std::nullptr_t) : storage_(nullptr) {}
    JSONValue(bool value) : storage_(value) {}
    // An integer literal. An unsigned value above the signed 64-bit range becomes a number.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JSONValue(T value) : storage_(integral(value)) {}
    template <std::floating_point T>
    JSONValue(T value) : storage_(static_cast<double>(value)) {}
    JSONValue(const char* text) : storage_(std::string(text)) {}
    JSONValue(std::string text) : storage_(std::move(text)) {}
    JSONValue(std::string_view text) : storage_(std::string(text)) {}
    JSONValue(Array elements) : storage_(std::make_shared<const Array>(std::move(elements))) {}
    JSONValue(Object members) : storage_(std::make_shared<const Object>(std::move(members))) {}

    static JSONValue array(std::initializer_list<JSONValue> elements) { return JSONValue(Array(elements)); }
    // A key given twice keeps the value given last.
    static JSONValue object(std::initializer_list<Member> members);

    // One JSON text in UTF-8; any kind of value at the top. Throws JSONParseError.
    static JSONValue parse(std::string_view text);
    static JSONValue parse(std::span<const uint8_t> bytes);

    // An access record as a tree: its compact access JSON read back, so the tree carries the
    // record's snake-case keys and an integral double comes back as an integer. Throws what
    // the encoding throws (a number that is not finite).
    template <class Record>
    static JSONValue from(const Record& record) {
        return parse(AccessJSON::data(record, false));
    }

    // The value as JSON text: keys sorted, "/" plain. A number that is not finite anywhere
    // makes the whole result "null".
    std::string encoded(bool pretty = false) const { return jsonString(pretty); }
    std::string jsonString(bool pretty = false) const;
    // The value through a writer that is writing a larger document. Throws JSONWriteError
    // for a number that is not finite.
    void write(JSONWriter& writer) const;

    Case kind() const { return static_cast<Case>(storage_.index()); }

    std::optional<std::string> stringValue() const;
    // From an integer; a finite number within range, truncated toward zero; a text of an
    // optional sign and ASCII digits that fits. Nothing else.
    std::optional<int64_t> intValue() const;
    std::optional<bool> boolValue() const;
    std::optional<double> numberValue() const;
    // Valid while this value lives.
    const Object* objectValue() const&;
    const Object* objectValue() const&& = delete;
    const Array* arrayValue() const&;
    const Array* arrayValue() const&& = delete;
    bool isNull() const { return kind() == Case::null; }

    // Members of an object; nothing when this is no object or has no such member.
    const JSONValue* operator[](std::string_view key) const&;
    const JSONValue* operator[](std::string_view key) const&& = delete;
    std::optional<std::string> string(std::string_view key) const;
    // int(_:) and bool(_:): those names are C++ keywords.
    std::optional<int64_t> intValue(std::string_view key) const;
    std::optional<bool> boolValue(std::string_view key) const;

    // Same case and equal payloads; texts (and keys) by canonical equivalence, numbers by
    // IEEE comparison.
    friend bool operator==(const JSONValue& a, const JSONValue& b);

    // The same reading rules over a tree nlohmann already holds. Throws JSONParseError.
    static JSONValue fromNlohmann(const nlohmann::json& json);
    nlohmann::json toNlohmann() const;

private:
    using Storage = std::variant<bool, int64_t, double, std::string, std::shared_ptr<const Array>,
                                 std::shared_ptr<const Object>, std::nullptr_t>;

    template <std::integral T>
    static Storage integral(T value) {
        if constexpr (std::unsigned_integral<T> && sizeof(T) >= sizeof(int64_t)) {
            if (value > static_cast<uint64_t>(INT64_MAX)) return static_cast<double>(value);
        }
        return static_cast<int64_t>(value);
    }

    Storage storage_;
};

// Read and written as one JSON value inside any nlohmann-mapped record.
void to_json(nlohmann::json& json, const JSONValue& value);
void from_json(const nlohmann::json& json, JSONValue& value);

}  // namespace morrowlake

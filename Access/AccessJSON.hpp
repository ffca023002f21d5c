#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// The JSON of every access record, written without reflection: each record lists its keys
// (the snake-case form of its field names) through one field writer and reads them back
// through one field reader. Output has its keys sorted, "/" unescaped, invalid UTF-8 as
// U+FFFD, no absent field and never `null`; compact unless pretty.
struct AccessJSON {
    // A value the output cannot carry (a number that is not finite).
    class EncodingError : public MorrowlakeError {
    public:
        explicit EncodingError(const std::string& detail) : MorrowlakeError("The access record cannot be encoded: " + detail) {}
    };
    // A text that is not the record asked for; the sentence names the key.
    class DecodingError : public MorrowlakeError {
    public:
        explicit DecodingError(const std::string& detail) : MorrowlakeError("The access record does not decode: " + detail) {}
    };

    // The key of a field name: split before an upper-case letter that follows one that is not,
    // and before the last upper-case letter of a run that a lower-case letter follows; the
    // words lower-cased and joined with "_" (bundleID → bundle_id).
    static std::string snakeCase(std::string_view fieldName);

    // Collects one object's members. An absent optional writes nothing.
    class Fields {
    public:
        void set(const char* key, bool value) { object_[key] = value; }
        template <std::integral T>
            requires(!std::same_as<T, bool>)
        void set(const char* key, T value) {
            object_[key] = static_cast<int64_t>(value);
        }
        // Throws EncodingError for a value that is not finite.
        void set(const char* key, double value);
        void set(const char* key, const char* value) { object_[key] = std::string(value); }
        void set(const char* key, std::string_view value) { object_[key] = std::string(value); }
        void set(const char* key, const std::string& value) { object_[key] = value; }
        void set(const char* key, const std::vector<std::string>& values) { object_[key] = values; }
        // A map-valued field keeps its keys as stored: the snake-case rule is for field names.
        void set(const char* key, const std::map<std::string, int64_t>& counts) { object_[key] = counts; }
        // A nested record or a list of them, each written by its own json().
        template <class Record>
            requires requires(const Record& record) { { record.json() } -> std::same_as<nlohmann::json>; }
        void set(const char* key, const Record& record) {
            object_[key] = record.json();
        }
        template <class Record>
            requires requires(const Record& record) { { record.json() } -> std::same_as<nlohmann::json>; }
        void set(const char* key, const std::vector<Record>& records) {
            nlohmann::json list = nlohmann::json::array();
            for (const Record& record : records) list.push_back(record.json());
            object_[key] = std::move(list);
        }
        template <class T>
        void set(const char* key, const std::optional<T>& value) {
            if (value) set(key, *value);
        }

        nlohmann::json json() && { return std::move(object_); }

    private:
        nlohmann::json object_ = nlohmann::json::object();
    };

    // Reads one object's members. A required key that is missing, null or of another type
    // throws DecodingError; an optional one reads as absent when missing or null.
    class Reader {
    public:
        // Throws DecodingError when `value` is not an object.
        explicit Reader(const nlohmann::json& value);

        int64_t integer(const char* key) const;
        bool boolean(const char* key) const;
        std::string text(const char* key) const;
        std::vector<std::string> texts(const char* key) const;
        std::optional<int64_t> optionalInteger(const char* key) const;
        std::optional<bool> optionalBoolean(const char* key) const;
        std::optional<std::string> optionalText(const char* key) const;
        // Any JSON number: a whole share such as 1 is written without a fraction.
        double number(const char* key) const;
        std::optional<double> optionalNumber(const char* key) const;
        std::optional<std::vector<std::string>> optionalTexts(const char* key) const;
        template <class Record>
        Record record(const char* key) const {
            return Record::fromJSON(required(key));
        }
        template <class Record>
        std::optional<std::vector<Record>> optionalRecords(const char* key) const {
            if (!optional(key)) return std::nullopt;
            return records<Record>(key);
        }
        template <class Record>
        std::vector<Record> records(const char* key) const {
            const nlohmann::json& list = required(key);
            if (!list.is_array()) throw DecodingError(std::string(key) + " is not an array");
            std::vector<Record> result;
            result.reserve(list.size());
            for (const nlohmann::json& element : list) result.push_back(Record::fromJSON(element));
            return result;
        }

    private:
        const nlohmann::json& required(const char* key) const;
        const nlohmann::json* optional(const char* key) const;

        const nlohmann::json& object_;
    };

    class Encoder {
    public:
        explicit Encoder(bool pretty) : pretty_(pretty) {}
        template <class Record>
        std::string data(const Record& record) const {
            return dump(record.json(), pretty_);
        }

    private:
        bool pretty_;
    };

    class Decoder {
    public:
        // Throws DecodingError for text that is not JSON or not the record.
        template <class Record>
        Record decode(std::string_view text) const {
            return Record::fromJSON(parse(text));
        }
    };

    static Encoder encoder(bool pretty) { return Encoder(pretty); }
    static Decoder decoder() { return Decoder(); }

    // The encoded bytes of a record; EncodingError passes through.
    template <class Record>
    static std::string data(const Record& record, bool pretty = false) {
        return encoder(pretty).data(record);
    }
    // The same bytes, as text: already valid UTF-8.
    template <class Record>
    static std::string string(const Record& record, bool pretty = false) {
        return data(record, pretty);
    }

    // Compact, or one member per line indented by two spaces per level.
    static std::string dump(const nlohmann::json& value, bool pretty);
    static nlohmann::json parse(std::string_view text);
};

}  // namespace morrowlake

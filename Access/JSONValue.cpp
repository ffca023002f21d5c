#include "Access/JSONValue.hpp"

#include <charconv>
#include <cmath>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace morrowlake {

namespace {

// -2^63 and 2^63, both exact doubles.
constexpr double lowestInt64 = -9223372036854775808.0;
constexpr double beyondInt64 = 9223372036854775808.0;

// A double read from text: integer when its value is an exact signed 64-bit integer (3.0,
// 1e2). The value decides, not how it was written, so what the writer gives back reads as
// the same case.
JSONValue fromDouble(double value) {
    if (!std::isfinite(value)) throw JSONParseError(JSONParseError::Reason::unsupportedValue,
                                                    std::string(JSONValue::unsupportedValueMessage));
    if (value == std::trunc(value) && value >= lowestInt64 && value < beyondInt64) {
        return JSONValue(static_cast<int64_t>(value));
    }
    return JSONValue(value);
}

JSONValue fromUnsigned(uint64_t value) {
    if (value > static_cast<uint64_t>(INT64_MAX)) return JSONValue(static_cast<double>(value));
    return JSONValue(static_cast<int64_t>(value));
}

std::string withoutLibraryPrefix(std::string text) {
    // nlohmann prefixes its messages with "[json.exception.…] ".
    if (!text.empty() && text.front() == '[') {
        if (size_t end = text.find("] "); end != std::string::npos) return text.substr(end + 2);
    }
    return text;
}

JSONParseError tooDeep() {
    return JSONParseError(JSONParseError::Reason::tooDeep,
                          "The JSON text is nested deeper than " + std::to_string(JSONValue::maximumDepth) +
                              " levels.");
}

// Builds the tree while nlohmann's (iterative) parser reads, so depth is checked before
// anything recurses.
class TreeBuilder {
public:
    using json = nlohmann::json;

    bool null() { return add(JSONValue()); }
    bool boolean(bool value) { return add(JSONValue(value)); }
    bool number_integer(json::number_integer_t value) { return add(JSONValue(static_cast<int64_t>(value))); }
    bool number_unsigned(json::number_unsigned_t value) { return add(fromUnsigned(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) {
        try {
            return add(fromDouble(value));
        } catch (const JSONParseError& error) {
            error_ = error;
            return false;
        }
    }
    bool string(json::string_t& text) { return add(JSONValue(std::move(text))); }
    bool binary(json::binary_t&) {
        error_ = JSONParseError(JSONParseError::Reason::malformed, "The JSON text holds binary data.");
        return false;
    }
    bool start_object(size_t) { return open(true); }
    bool key(json::string_t& text) {
        frames_.back().key = std::move(text);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& failure) {
        // 406 is a number beyond the double range.
        if (failure.id == 406) {
            error_ = JSONParseError(JSONParseError::Reason::unsupportedValue,
                                    std::string(JSONValue::unsupportedValueMessage));
        } else {
            error_ = JSONParseError(JSONParseError::Reason::malformed, withoutLibraryPrefix(failure.what()));
        }
        return false;
    }

    JSONValue finish(bool accepted) {
        if (!accepted || !root_) {
            throw error_.value_or(JSONParseError(JSONParseError::Reason::malformed, "The JSON text is malformed."));
        }
        return std::move(*root_);
    }

private:
    struct Frame {
        bool isObject;
        JSONValue::Array elements;
        JSONValue::Object members;
        std::string key;
    };

    bool add(JSONValue value) {
        if (frames_.empty()) {
            root_ = std::move(value);
        } else if (Frame& frame = frames_.back(); frame.isObject) {
            // Of two equal keys the last wins.
            frame.members.insert_or_assign(std::move(frame.key), std::move(value));
        } else {
            frame.elements.push_back(std::move(value));
        }
        return true;
    }

    bool open(bool isObject) {
        if (frames_.size() >= JSONValue::maximumDepth) {
            error_ = tooDeep();
            return false;
        }
        frames_.push_back(Frame{isObject, {}, {}, {}});
        return true;
    }

    bool close() {
        Frame frame = std::move(frames_.back());
        frames_.pop_back();
        return add(frame.isObject ? JSONValue(std::move(frame.members)) : JSONValue(std::move(frame.elements)));
    }

    std::vector<Frame> frames_;
    std::optional<JSONValue> root_;
    std::optional<JSONParseError> error_;
};

JSONValue converted(const nlohmann::json& json, size_t depth) {
    using Type = nlohmann::json::value_t;
    switch (json.type()) {
        case Type::null: return JSONValue();
        case Type::boolean: return JSONValue(json.get<bool>());
        case Type::number_integer: return JSONValue(json.get<int64_t>());
        case Type::number_unsigned: return fromUnsigned(json.get<uint64_t>());
        case Type::number_float: return fromDouble(json.get<double>());
        case Type::string: return JSONValue(json.get<std::string>());
        case Type::array: {
            if (depth >= JSONValue::maximumDepth) throw tooDeep();
            JSONValue::Array elements;
            elements.reserve(json.size());
            for (const auto& element : json) elements.push_back(converted(element, depth + 1));
            return JSONValue(std::move(elements));
        }
        case Type::object: {
            if (depth >= JSONValue::maximumDepth) throw tooDeep();
            JSONValue::Object members;
            for (const auto& [key, member] : json.items()) members.insert_or_assign(key, converted(member, depth + 1));
            return JSONValue(std::move(members));
        }
        case Type::binary:
        case Type::discarded: break;
    }
    throw JSONParseError(JSONParseError::Reason::unsupportedValue, std::string(JSONValue::unsupportedValueMessage));
}

bool isASCIIString(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string composed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const icu::UnicodeString result =
        nfc->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
                       status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    result.toUTF8String(out);
    return out;
}

// Canonical equivalence: ASCII is its own normal form, so only other texts are composed.
bool sameText(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isASCIIString(a) && isASCIIString(b)) return false;
    return composed(a) == composed(b);
}

bool sameMembers(const JSONValue::Object& a, const JSONValue::Object& b) {
    if (a.size() != b.size()) return false;
    bool keysDiffer = false;
    for (const auto& [key, value] : a) {
        auto found = b.find(key);
        if (found == b.end()) {
            keysDiffer = true;
            break;
        }
        if (!(value == found->second)) return false;
    }
    if (!keysDiffer) return true;
    // Keys written in different normal forms: compare under their composed forms.
    std::map<std::string, const JSONValue*> composedB;
    for (const auto& [key, value] : b) composedB.emplace(composed(key), &value);
    if (composedB.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
        auto found = composedB.find(composed(key));
        if (found == composedB.end() || !(value == *found->second)) return false;
    }
    return true;
}

std::optional<int64_t> decimal(std::string_view text) {
    // An optional single sign, then ASCII digits and nothing else.
    bool negative = false;
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // from_chars takes the minus sign itself, so the most negative value reads without overflow.
    const std::string_view parsed = negative ? text.substr(text.size() - digits.size() - 1) : digits;
    int64_t value = 0;
    const auto result = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
    if (result.ec != std::errc() || result.ptr != parsed.data() + parsed.size()) return std::nullopt;
    return value;
}

}  // namespace

JSONValue JSONValue::object(std::initializer_list<Member> members) {
    Object map;
    for (const Member& member : members) map.insert_or_assign(member.first, member.second);
    return JSONValue(std::move(map));
}

JSONValue JSONValue::parse(std::string_view text) {
    TreeBuilder builder;
    bool accepted = false;
    try {
        accepted = nlohmann::json::sax_parse(text, &builder);
    } catch (const nlohmann::json::exception& error) {
        throw JSONParseError(JSONParseError::Reason::malformed, withoutLibraryPrefix(error.what()));
    }
    return builder.finish(accepted);
}

JSONValue JSONValue::parse(std::span<const uint8_t> bytes) {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void JSONValue::write(JSONWriter& writer) const {
    switch (kind()) {
        case Case::boolean: writer.boolean(std::get<bool>(storage_)); return;
        case Case::integer: writer.integer(std::get<int64_t>(storage_)); return;
        case Case::number: writer.number(std::get<double>(storage_)); return;
        case Case::string: writer.string(std::get<std::string>(storage_)); return;
        case Case::array:
            writer.beginArray();
            for (const JSONValue& element : *std::get<std::shared_ptr<const Array>>(storage_)) element.write(writer);
            writer.endArray();
            return;
        case Case::object:
            writer.beginObject();
            for (const auto& [key, member] : *std::get<std::shared_ptr<const Object>>(storage_)) {
                writer.key(key);
                member.write(writer);
            }
            writer.endObject();
            return;
        case Case::null: writer.null(); return;
    }
}

std::string JSONValue::jsonString(bool pretty) const {
    JSONWriter writer(JSONWriter::Options{.pretty = pretty});
    try {
        write(writer);
    } catch (const JSONWriteError&) {
        // The writer has no form for a number that is not finite: the whole value is null.
        return "null";
    }
    return writer.take();
}

std::optional<std::string> JSONValue::stringValue() const {
    if (const auto* text = std::get_if<std::string>(&storage_)) return *text;
    return std::nullopt;
}

std::optional<int64_t> JSONValue::intValue() const {
    switch (kind()) {
        case Case::integer: return std::get<int64_t>(storage_);
        case Case::number: {
            const double value = std::get<double>(storage_);
            if (!std::isfinite(value) || value < lowestInt64 || value >= beyondInt64) return std::nullopt;
            return static_cast<int64_t>(std::trunc(value));
        }
        case Case::string: return decimal(std::get<std::string>(storage_));
        default: return std::nullopt;
    }
}

std::optional<bool> JSONValue::boolValue() const {
    if (const auto* flag = std::get_if<bool>(&storage_)) return *flag;
    return std::nullopt;
}

std::optional<double> JSONValue::numberValue() const {
    if (const auto* value = std::get_if<double>(&storage_)) return *value;
    return std::nullopt;
}

const JSONValue::Object* JSONValue::objectValue() const& {
    if (const auto* members = std::get_if<std::shared_ptr<const Object>>(&storage_)) return members->get();
    return nullptr;
}

const JSONValue::Array* JSONValue::arrayValue() const& {
    if (const auto* elements = std::get_if<std::shared_ptr<const Array>>(&storage_)) return elements->get();
    return nullptr;
}

const JSONValue* JSONValue::operator[](std::string_view key) const& {
    const Object* members = objectValue();
    if (!members) return nullptr;
    auto found = members->find(key);
    return found == members->end() ? nullptr : &found->second;
}

std::optional<std::string> JSONValue::string(std::string_view key) const {
    const JSONValue* member = (*this)[key];
    return member ? member->stringValue() : std::nullopt;
}

std::optional<int64_t> JSONValue::intValue(std::string_view key) const {
    const JSONValue* member = (*this)[key];
    return member ? member->intValue() : std::nullopt;
}

std::optional<bool> JSONValue::boolValue(std::string_view key) const {
    const JSONValue* member = (*this)[key];
    return member ? member->boolValue() : std::nullopt;
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    if (a.storage_.index() != b.storage_.index()) return false;
    using Case = JSONValue::Case;
    switch (a.kind()) {
        case Case::boolean: return std::get<bool>(a.storage_) == std::get<bool>(b.storage_);
        case Case::integer: return std::get<int64_t>(a.storage_) == std::get<int64_t>(b.storage_);
        case Case::number: return std::get<double>(a.storage_) == std::get<double>(b.storage_);
        case Case::string: return sameText(std::get<std::string>(a.storage_), std::get<std::string>(b.storage_));
        case Case::array: {
            const auto& x = *a.arrayValue();
            const auto& y = *b.arrayValue();
            if (&x == &y) return true;
            if (x.size() != y.size()) return false;
            for (size_t i = 0; i < x.size(); ++i) {
                if (!(x[i] == y[i])) return false;
            }
            return true;
        }
        case Case::object: {
            const auto& x = *a.objectValue();
            const auto& y = *b.objectValue();
            return &x == &y || sameMembers(x, y);
        }
        case Case::null: return true;
    }
    return false;
}

JSONValue JSONValue::fromNlohmann(const nlohmann::json& json) { return converted(json, 0); }

nlohmann::json JSONValue::toNlohmann() const {
    switch (kind()) {
        case Case::boolean: return std::get<bool>(storage_);
        case Case::integer: return std::get<int64_t>(storage_);
        case Case::number: return std::get<double>(storage_);
        case Case::string: return std::get<std::string>(storage_);
        case Case::array: {
            nlohmann::json elements = nlohmann::json::array();
            for (const JSONValue& element : *arrayValue()) elements.push_back(element.toNlohmann());
            return elements;
        }
        case Case::object: {
            nlohmann::json members = nlohmann::json::object();
            for (const auto& [key, member] : *objectValue()) members[key] = member.toNlohmann();
            return members;
        }
        case Case::null: return nullptr;
    }
    return nullptr;
}

void to_json(nlohmann::json& json, const JSONValue& value) { json = value.toNlohmann(); }

void from_json(const nlohmann::json& json, JSONValue& value) { value = JSONValue::fromNlohmann(json); }

}  // namespace morrowlake

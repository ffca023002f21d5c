#include "Core/Foundation/JSONWriter.hpp"

#include <charconv>
#include <cmath>
#include <utility>

#include "Platform/Linux/Text/UTF8Text.hpp"

namespace morrowlake {

namespace {

// Length of the well-formed UTF-8 sequence starting at `at`, or 0 when it is ill-formed.
size_t sequenceLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

void appendEscaped(std::string& out, std::string_view text, bool& invalid) {
    static constexpr char hex[] = "0123456789abcdef";
    size_t plainFrom = 0;
    const auto flush = [&](size_t upTo) { out.append(text.data() + plainFrom, upTo - plainFrom); };
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const size_t length = sequenceLength(text, at);
            if (length == 0) {
                invalid = true;
                return;
            }
            at += length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++at;
            continue;
        }
        flush(at);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
        }
        plainFrom = ++at;
    }
    flush(text.size());
}

}  // namespace

void JSONWriter::appendQuoted(std::string& out, std::string_view text, InvalidUTF8 invalidUTF8) {
    const size_t start = out.size();
    out += '"';
    bool invalid = false;
    appendEscaped(out, text, invalid);
    if (invalid) {
        if (invalidUTF8 == InvalidUTF8::refuse) {
            out.resize(start);
            throw JSONWriteError("The text is not valid UTF-8.");
        }
        out.resize(start + 1);
        appendEscaped(out, platform::text::validUTF8(text), invalid);
    }
    out += '"';
}

void JSONWriter::appendNumber(std::string& out, double value) {
    char buffer[32];
    // Without a precision to_chars gives the shortest form that reads back, and no fraction
    // for an integral value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void JSONWriter::newline(size_t depth) {
    out_ += '\n';
    out_.append(depth * 2, ' ');
}

void JSONWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (level.count++ > 0) out_ += ',';
    if (options_.pretty) newline(levels_.size());
}

void JSONWriter::null() {
    beforeValue();
    out_ += "null";
}

void JSONWriter::boolean(bool value) {
    beforeValue();
    out_ += value ? "true" : "false";
}

void JSONWriter::integer(int64_t value) {
    beforeValue();
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void JSONWriter::unsignedInteger(uint64_t value) {
    beforeValue();
    char buffer[24];
    out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void JSONWriter::number(double value) {
    if (!std::isfinite(value)) throw JSONWriteError("The number is not finite.");
    beforeValue();
    appendNumber(out_, value);
}

void JSONWriter::string(std::string_view text) {
    beforeValue();
    appendQuoted(out_, text, options_.invalidUTF8);
}

void JSONWriter::beginObject() {
    beforeValue();
    out_ += '{';
    levels_.push_back({true, 0});
}

void JSONWriter::key(std::string_view text) {
    Level& level = levels_.back();
    if (level.count++ > 0) out_ += ',';
    if (options_.pretty) newline(levels_.size());
    appendQuoted(out_, text, options_.invalidUTF8);
    out_ += options_.pretty ? " : " : ":";
    afterKey_ = true;
}

void JSONWriter::close(char bracket) {
    const bool hadMembers = levels_.back().count > 0;
    levels_.pop_back();
    if (hadMembers && options_.pretty) newline(levels_.size());
    out_ += bracket;
}

void JSONWriter::endObject() { close('}'); }

void JSONWriter::beginArray() {
    beforeValue();
    out_ += '[';
    levels_.push_back({false, 0});
}

void JSONWriter::endArray() { close(']'); }

std::string JSONWriter::take() {
    levels_.clear();
    afterKey_ = false;
    return std::exchange(out_, {});
}

void JSONWriter::append(const nlohmann::json& value) {
    using Type = nlohmann::json::value_t;
    switch (value.type()) {
        case Type::object:
            beginObject();
            for (const auto& [name, member] : value.items()) {
                key(name);
                append(member);
            }
            endObject();
            return;
        case Type::array:
            beginArray();
            for (const auto& element : value) append(element);
            endArray();
            return;
        case Type::string: string(value.get_ref<const std::string&>()); return;
        case Type::boolean: boolean(value.get<bool>()); return;
        case Type::number_integer: integer(value.get<int64_t>()); return;
        case Type::number_unsigned: unsignedInteger(value.get<uint64_t>()); return;
        case Type::number_float: number(value.get<double>()); return;
        case Type::null: null(); return;
        case Type::binary:
        case Type::discarded: break;
    }
    throw JSONWriteError("The value has no JSON form.");
}

std::string JSONWriter::write(const nlohmann::json& value, Options options) {
    JSONWriter writer(options);
    writer.append(value);
    return writer.take();
}

std::string JSONWriter::compact(const nlohmann::json& value) { return write(value, Options{}); }

std::string JSONWriter::pretty(const nlohmann::json& value) { return write(value, Options{.pretty = true}); }

}  // namespace morrowlake

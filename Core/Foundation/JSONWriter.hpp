#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// A value the writer has no form for: a number that is not finite, or (when asked to refuse
// it) a text that is not valid UTF-8.
class JSONWriteError : public MorrowlakeError {
public:
    using MorrowlakeError::MorrowlakeError;
};

// The one JSON writer of the program. Keys are written as given (the tree writers give them
// in byte order, as std::map keeps them), "/" plain, non-ASCII as UTF-8, doubles in the
// shortest form that reads back (an integral double without a fraction). The pretty form puts
// one member or element on a line, two spaces per level and " : " between key and value;
// empty containers stay "{}" and "[]".
class JSONWriter {
public:
    enum class InvalidUTF8 {
        replace,  // each ill-formed sequence written as U+FFFD
        refuse,   // JSONWriteError
    };
    struct Options {
        bool pretty = false;
        InvalidUTF8 invalidUTF8 = InvalidUTF8::replace;
    };

    JSONWriter() = default;
    explicit JSONWriter(Options options) : options_(options) {}

    void null();
    void boolean(bool value);
    void integer(int64_t value);
    void unsignedInteger(uint64_t value);
    // Throws JSONWriteError for a number that is not finite.
    void number(double value);
    void string(std::string_view text);

    void beginObject();
    // The next member's key; its value follows.
    void key(std::string_view text);
    void endObject();
    void beginArray();
    void endArray();

    // The text written so far; the writer starts over.
    std::string take();

    // A whole nlohmann tree. Throws JSONWriteError.
    static std::string write(const nlohmann::json& value, Options options);
    static std::string compact(const nlohmann::json& value);
    static std::string pretty(const nlohmann::json& value);

    // One text as a JSON string literal, quotes included.
    static void appendQuoted(std::string& out, std::string_view text, InvalidUTF8 invalidUTF8);
    // The shortest decimal form of a finite double that reads back to it.
    static void appendNumber(std::string& out, double value);

private:
    struct Level {
        bool isObject;
        size_t count;
    };

    void beforeValue();
    void close(char bracket);
    void newline(size_t depth);
    void append(const nlohmann::json& value);

    Options options_;
    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

}  // namespace morrowlake

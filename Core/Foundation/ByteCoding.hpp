#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// Bytes that do not read as what was written.
class ByteCodingError : public MorrowlakeError {
public:
    using MorrowlakeError::MorrowlakeError;
};

// A compact binary form for records only this program reads back: unsigned integers as
// base-128 varints, signed ones zigzagged first, texts behind their byte length. A double
// that holds a whole number (most weights and counts do) takes a varint too; any other its
// eight bytes, little end first.
class ByteWriter {
public:
    void unsignedValue(uint64_t value);
    void signedValue(int64_t value) { unsignedValue((uint64_t(value) << 1) ^ uint64_t(value >> 63)); }
    void boolean(bool value) { out_.push_back(value ? '\1' : '\0'); }
    void real(double value);
    void text(std::string_view value);
    void raw(std::string_view bytes) { out_.append(bytes); }

    const std::string& bytes() const& { return out_; }
    std::string bytes() && { return std::move(out_); }

private:
    std::string out_;
};

// Reads what ByteWriter wrote, in the same order; reading past the end or a malformed value
// throws ByteCodingError.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}

    uint64_t unsignedValue();
    int64_t signedValue() {
        const uint64_t value = unsignedValue();
        return int64_t(value >> 1) ^ -int64_t(value & 1);
    }
    bool boolean();
    double real();
    std::string_view text();
    // An unsigned value that must be at most `limit`: a count or an index.
    size_t count(uint64_t limit);
    std::string_view raw(size_t length);

    bool atEnd() const { return at_ == data_.size(); }
    size_t remaining() const { return data_.size() - at_; }

private:
    std::string_view data_;
    size_t at_ = 0;
};

}  // namespace morrowlake

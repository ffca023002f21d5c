#include "Core/Foundation/ByteCoding.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace morrowlake {

void ByteWriter::unsignedValue(uint64_t value) {
    while (value >= 0x80) {
        out_.push_back(char(uint8_t(value) | 0x80));
        value >>= 7;
    }
    out_.push_back(char(uint8_t(value)));
}

namespace {

// Whole numbers up to 2^53 are exact in a double both ways.
constexpr double largestWhole = 9007199254740992.0;

}  // namespace

void ByteWriter::real(double value) {
    // A whole number as its zigzagged value shifted left, an even varint; anything else (a
    // fraction, -0, an infinity, NaN) as 1 and then its bits.
    const bool negativeZero = value == 0 && std::signbit(value);
    if (value >= -largestWhole && value <= largestWhole && value == double(int64_t(value)) && !negativeZero) {
        const int64_t whole = int64_t(value);
        unsignedValue(((uint64_t(whole) << 1) ^ uint64_t(whole >> 63)) << 1);
        return;
    }
    unsignedValue(1);
    uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8) out_.push_back(char(uint8_t(bits)));
}

void ByteWriter::text(std::string_view value) {
    unsignedValue(value.size());
    out_.append(value);
}

uint64_t ByteReader::unsignedValue() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at_ >= data_.size()) throw ByteCodingError("The record ends inside a number");
        const uint8_t byte = uint8_t(data_[at_++]);
        if (shift == 63 && byte > 1) throw ByteCodingError("A number of the record is too large");
        value |= uint64_t(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    throw ByteCodingError("A number of the record is too large");
}

bool ByteReader::boolean() {
    if (at_ >= data_.size()) throw ByteCodingError("The record ends inside a flag");
    const char byte = data_[at_++];
    if (byte != '\0' && byte != '\1') throw ByteCodingError("A flag of the record is neither set nor clear");
    return byte == '\1';
}

double ByteReader::real() {
    const uint64_t tag = unsignedValue();
    if ((tag & 1) == 0) {
        const uint64_t zigzag = tag >> 1;
        return double(int64_t(zigzag >> 1) ^ -int64_t(zigzag & 1));
    }
    if (tag != 1) throw ByteCodingError("A number of the record is malformed");
    if (remaining() < 8) throw ByteCodingError("The record ends inside a number");
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(uint8_t(data_[at_ + i])) << (8 * i);
    at_ += 8;
    return std::bit_cast<double>(bits);
}

std::string_view ByteReader::text() { return raw(count(remaining())); }

size_t ByteReader::count(uint64_t limit) {
    const uint64_t value = unsignedValue();
    if (value > limit) throw ByteCodingError("A count of the record is out of range");
    return size_t(value);
}

std::string_view ByteReader::raw(size_t length) {
    if (length > remaining()) throw ByteCodingError("The record ends inside a text");
    std::string_view bytes = data_.substr(at_, length);
    at_ += length;
    return bytes;
}

}  // namespace morrowlake

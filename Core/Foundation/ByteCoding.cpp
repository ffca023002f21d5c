#include "Core/Foundation/ByteCoding.hpp"

#include <bit>
#include <cstring>

namespace morrowlake {

void ByteWriter::unsignedValue(uint64_t value) {
    while (value >= 0x80) {
        out_.push_back(char(uint8_t(value) | 0x80));
        value >>= 7;
    }
    out_.push_back(char(uint8_t(value)));
}

void ByteWriter::real(double value) {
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

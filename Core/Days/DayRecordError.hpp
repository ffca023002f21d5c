#pragma once

#include <string>
#include <string_view>

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// A failure of the day records: a stored record that does not read, or a day key that
// names no calendar day.
class DayRecordError : public MorrowlakeError {
public:
    enum class Kind { undecodable, invalidDayKey };

    // `detail` says which value is wrong ("\"apps\"[2].\"m\" is not a whole number").
    static DayRecordError undecodable(const std::string& detail);
    static DayRecordError invalidDayKey(std::string_view dayKey);

    Kind kind() const { return kind_; }

private:
    DayRecordError(Kind kind, const std::string& sentence) : MorrowlakeError(sentence), kind_(kind) {}

    Kind kind_;
};

}  // namespace morrowlake

#pragma once

#include "Core/Foundation/MorrowlakeError.hpp"

namespace morrowlake {

// The exports of day records. For now only the range error that every export shares.
struct DayRecordExport {
    class ExportError : public MorrowlakeError {
    public:
        enum class Kind { invalidRange };

        // "Choose a valid date range to export."
        static ExportError invalidRange();

        Kind kind() const { return kind_; }

    private:
        ExportError(Kind kind, const char* sentence) : MorrowlakeError(sentence), kind_(kind) {}

        Kind kind_;
    };
};

}  // namespace morrowlake

#pragma once

#include "Core/Foundation/MorrowlakeError.hpp"

#include <string>

namespace morrowlake {

// Why the file-event source did not start; what() is the user-facing description.
class FSEventsError : public MorrowlakeError {
public:
    enum class Case { noRoots, streamCreationFailed, streamStartFailed };

    explicit FSEventsError(Case errorCase);

    Case errorCase() const { return case_; }
    std::string errorDescription() const { return what(); }
    static const char* description(Case errorCase);

    friend bool operator==(const FSEventsError& a, const FSEventsError& b) { return a.case_ == b.case_; }

private:
    Case case_;
};

}  // namespace morrowlake

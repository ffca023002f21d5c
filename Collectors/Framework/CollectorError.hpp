#pragma once

#include "Core/Foundation/MorrowlakeError.hpp"

#include <string>

namespace morrowlake {

// The error of the collectors library; what() is the user-facing description.
class CollectorError : public MorrowlakeError {
public:
    enum class Case { permissionDenied, sourceUnavailable };

    static CollectorError permissionDenied(std::string permission);
    static CollectorError sourceUnavailable(std::string source);

    Case errorCase() const { return case_; }
    const std::string& name() const { return name_; }
    std::string errorDescription() const { return what(); }

    friend bool operator==(const CollectorError& a, const CollectorError& b) {
        return a.case_ == b.case_ && a.name_ == b.name_;
    }

private:
    CollectorError(Case errorCase, std::string name, const std::string& description)
        : MorrowlakeError(description), case_(errorCase), name_(std::move(name)) {}
    Case case_;
    std::string name_;
};

}  // namespace morrowlake

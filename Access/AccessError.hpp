#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Core/Foundation/MorrowlakeError.hpp"
#include "Core/Settings/AccessScope.hpp"

namespace morrowlake {

// The one refusal of the access queries. errorDescription() is the sentence shown to the outside
// tool (what() says the same, up to a NUL the caller's text may hold); code() and httpStatus()
// are what the servers report it by.
class AccessError : public MorrowlakeError {
public:
    enum class Kind { scopeOff, badArgument, notFound, disabled };

    static AccessError scopeOff(AccessScope scope);
    static AccessError badArgument(std::string message);
    static AccessError notFound(std::string message);
    static AccessError disabled();

    // A value the caller gave, as a refusal quotes it: at most `shownLength` characters, the
    // last of a longer one "…", so a huge argument cannot make a huge answer.
    static constexpr int64_t shownLength = 200;
    static std::string shown(std::string_view given);

    // What the servers answer for any failure that is not an AccessError (code "internal").
    static constexpr const char* internalMessage =
        "Morrowlake could not answer this read. Details are in its private log.";

    Kind kind() const { return kind_; }
    // "scope_off", "bad_argument", "not_found", "access_disabled".
    std::string_view code() const;
    // 403, 400, 404, 403.
    int httpStatus() const;
    const std::string& errorDescription() const { return description_; }
    // The scope of scopeOff; meaningless for the other kinds.
    AccessScope scope() const { return scope_; }
    // The payload of badArgument and notFound as given; empty for the other kinds.
    const std::string& message() const { return message_; }

    // Same kind and equal payload.
    friend bool operator==(const AccessError& a, const AccessError& b);

private:
    AccessError(Kind kind, AccessScope scope, std::string message, std::string sentence);

    Kind kind_;
    AccessScope scope_;
    std::string message_;
    std::string description_;
};

}  // namespace morrowlake

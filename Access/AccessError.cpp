#include "Access/AccessError.hpp"

#include <utility>

#include "Core/Events/Trim.hpp"

namespace morrowlake {

AccessError::AccessError(Kind kind, AccessScope scope, std::string message, std::string sentence)
    : MorrowlakeError(sentence), kind_(kind), scope_(scope), message_(std::move(message)),
      description_(std::move(sentence)) {}

std::string AccessError::shown(std::string_view given) {
    if (static_cast<int64_t>(Trim::characterCount(given)) <= shownLength) return std::string(given);
    return Trim::clamp(given, shownLength - 1) + "…";
}

AccessError AccessError::scopeOff(AccessScope scope) {
    std::string sentence = "The “";
    sentence += AccessScopes::title(scope);
    sentence += "” scope is off in Morrowlake › Settings › Access, so this call returns nothing. "
                "This restriction does not establish whether particular records exist.";
    return AccessError(Kind::scopeOff, scope, "", sentence);
}

AccessError AccessError::badArgument(std::string message) {
    std::string sentence = message;
    return AccessError(Kind::badArgument, AccessScope::places, std::move(message), sentence);
}

AccessError AccessError::notFound(std::string message) {
    std::string sentence = message;
    if (sentence.empty() || sentence.back() != '.') sentence += " — nothing stored under that key.";
    return AccessError(Kind::notFound, AccessScope::places, std::move(message), sentence);
}

AccessError AccessError::disabled() {
    return AccessError(Kind::disabled, AccessScope::places, "",
                       "External access is turned off. Open Morrowlake › Settings › Access and turn on "
                       "“Let other tools read Morrowlake’s data”. Nothing is readable until then.");
}

std::string_view AccessError::code() const {
    switch (kind_) {
    case Kind::scopeOff: return "scope_off";
    case Kind::badArgument: return "bad_argument";
    case Kind::notFound: return "not_found";
    case Kind::disabled: return "access_disabled";
    }
    return "";
}

int AccessError::httpStatus() const {
    switch (kind_) {
    case Kind::scopeOff: return 403;
    case Kind::badArgument: return 400;
    case Kind::notFound: return 404;
    case Kind::disabled: return 403;
    }
    return 500;
}

bool operator==(const AccessError& a, const AccessError& b) {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
    case AccessError::Kind::scopeOff: return a.scope_ == b.scope_;
    case AccessError::Kind::badArgument:
    case AccessError::Kind::notFound: return a.message_ == b.message_;
    case AccessError::Kind::disabled: return true;
    }
    return false;
}

}  // namespace morrowlake

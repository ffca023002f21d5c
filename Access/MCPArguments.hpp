#pragma once

#include <string>
#include <string_view>

#include "Access/JSONValue.hpp"

namespace morrowlake {

// The one check of a tool call's arguments, driven by the tool's own input schema, so that a
// wrong type is refused instead of read as absent. It knows the schema words the catalogue
// uses: type (string, integer, boolean), minimum and maximum of an integer, properties and
// additionalProperties. An integer is a JSON integer or a number without a fraction (3.0);
// 1.9 and "3" are refused. Values, formats and required members stay the queries' and the
// handler's checks.
struct MCPArguments {
    // Throws AccessError::badArgument naming the first offending member in name order:
    // arguments that are no object, a member the schema does not declare where it allows no
    // others, a value of another type, an integer outside its bounds. Given values are quoted
    // through AccessError::shown.
    static void check(const JSONValue& schema, const JSONValue& arguments, std::string_view tool);

    // A given value as a refusal quotes it: its compact JSON, cut by AccessError::shown.
    static std::string quoted(const JSONValue& value);
};

}  // namespace morrowlake

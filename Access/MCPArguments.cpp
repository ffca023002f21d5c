#include "Access/MCPArguments.hpp"

#include <cmath>
#include <optional>

#include "Access/AccessError.hpp"

namespace morrowlake {

namespace {

[[noreturn]] void refuse(std::string message) { throw AccessError::badArgument(std::move(message)); }

std::string named(std::string_view name) { return "`" + std::string(name) + "`"; }

// The declared names, joined for a refusal.
std::string declaredNames(const JSONValue::Object& properties) {
    std::string text;
    for (const auto& [name, property] : properties) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

// A JSON integer, or a number with no fraction (JSON Schema counts 3.0 as an integer); never a
// text or a fraction, which would be read as another value than the one sent.
std::optional<int64_t> integerValue(const JSONValue& value) {
    if (value.kind() == JSONValue::Case::integer) return value.intValue();
    if (value.kind() != JSONValue::Case::number) return std::nullopt;
    const std::optional<double> number = value.numberValue();
    if (!number || std::trunc(*number) != *number) return std::nullopt;
    return value.intValue();
}

void checkValue(std::string_view name, const JSONValue& property, const JSONValue& value) {
    const std::optional<std::string> type = property.string("type");
    if (!type) return;
    if (*type == "string") {
        if (value.kind() != JSONValue::Case::string) {
            refuse(named(name) + " must be text, got " + MCPArguments::quoted(value) + ".");
        }
    } else if (*type == "boolean") {
        if (value.kind() != JSONValue::Case::boolean) {
            refuse(named(name) + " must be true or false, got " + MCPArguments::quoted(value) + ".");
        }
    } else if (*type == "integer") {
        const std::optional<int64_t> number = integerValue(value);
        if (!number) refuse(named(name) + " must be a whole number, got " + MCPArguments::quoted(value) + ".");
        const std::optional<int64_t> minimum = property.intValue("minimum");
        const std::optional<int64_t> maximum = property.intValue("maximum");
        if ((minimum && *number < *minimum) || (maximum && *number > *maximum)) {
            std::string bounds;
            if (minimum && maximum) {
                bounds = "from " + std::to_string(*minimum) + " to " + std::to_string(*maximum);
            } else if (minimum) {
                bounds = "at least " + std::to_string(*minimum);
            } else {
                bounds = "at most " + std::to_string(*maximum);
            }
            refuse(named(name) + " must be " + bounds + ", got " + MCPArguments::quoted(value) + ".");
        }
    }
}

}  // namespace

std::string MCPArguments::quoted(const JSONValue& value) { return AccessError::shown(value.jsonString(false)); }

void MCPArguments::check(const JSONValue& schema, const JSONValue& arguments, std::string_view tool) {
    const JSONValue::Object* members = arguments.objectValue();
    if (!members) refuse("`arguments` must be an object.");
    const JSONValue* listed = schema["properties"];
    const JSONValue::Object* properties = listed ? listed->objectValue() : nullptr;
    const JSONValue* additional = schema["additionalProperties"];
    const bool closed = additional && additional->boolValue() == std::optional<bool>(false);
    for (const auto& [name, value] : *members) {
        const JSONValue* property = listed ? (*listed)[name] : nullptr;
        if (property) {
            checkValue(name, *property, value);
            continue;
        }
        if (!closed) continue;
        if (!properties || properties->empty()) {
            refuse(std::string(tool) + " takes no arguments; got " + named(AccessError::shown(name)) + ".");
        }
        refuse(named(AccessError::shown(name)) + " is not an argument of " + std::string(tool) + "; it takes " +
               declaredNames(*properties) + ".");
    }
}

}  // namespace morrowlake

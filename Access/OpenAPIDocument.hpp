#pragma once

#include "Access/JSONValue.hpp"
#include "Core/Settings/ExternalAccessSettings.hpp"

namespace morrowlake {

// The OpenAPI 3.1 description of the loopback API, made afresh for every request from the
// route table, so what is published cannot drift from what is dispatched.
struct OpenAPIDocument {
    OpenAPIDocument() = delete;

    // Reads only the access switch and the four scope switches of `scopes`. Cannot fail.
    static JSONValue make(int port, const ExternalAccessSettings& scopes);
};

}  // namespace morrowlake

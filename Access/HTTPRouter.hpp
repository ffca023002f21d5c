#pragma once

#include <vector>

#include "Access/HTTPRoutes.hpp"

namespace morrowlake {

// The router of the loopback API. Its table is the one description of the fifteen routes:
// requests are matched against it in order, the handlers dispatch on its operation ids and
// the OpenAPI document is generated from it.
class HTTPRouter {
public:
    // Built once on first use (safe from several threads) and never changed.
    static const std::vector<HTTPRoute>& routes();

    // The day-range and page-size parameters several routes share.
    static const HTTPRouteParameter& from();
    static const HTTPRouteParameter& to();
    static const HTTPRouteParameter& limit();
};

}  // namespace morrowlake

#include "Collectors/Framework/CollectorError.hpp"

namespace morrowlake {

CollectorError CollectorError::permissionDenied(std::string permission) {
    std::string description = permission + " permission is not granted.";
    return CollectorError(Case::permissionDenied, std::move(permission), description);
}

CollectorError CollectorError::sourceUnavailable(std::string source) {
    std::string description = source + " is unavailable.";
    return CollectorError(Case::sourceUnavailable, std::move(source), description);
}

}  // namespace morrowlake

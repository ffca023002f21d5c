#pragma once

#include "Collectors/Framework/CollectorKind.hpp"
#include "Collectors/Framework/CollectorStatus.hpp"
#include "Core/Diagnostics/DiagnosticReport.hpp"

#include <map>
#include <string>

namespace morrowlake {

// The collectors section of the diagnostic report, from live or from stored statuses.
struct CollectorDiagnostics {
    // "Collectors": one row per kind with a status, in declaration order.
    static DiagnosticReport::Section collectors(const std::map<CollectorKind, CollectorStatus>& statuses);
    // "Collectors (as last saved)": keys are raw kind values, values stored status JSON;
    // unknown kinds and undecodable values are skipped.
    static DiagnosticReport::Section collectors(const std::map<std::string, std::string>& stored);
};

}  // namespace morrowlake

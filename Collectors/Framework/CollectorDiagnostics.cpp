#include "Collectors/Framework/CollectorDiagnostics.hpp"

namespace morrowlake {
namespace {

DiagnosticReport::Section section(std::string title, const std::map<CollectorKind, CollectorStatus>& statuses) {
    DiagnosticReport::Section result;
    result.title = std::move(title);
    for (CollectorKind kind : CollectorKind::allCases()) {
        auto found = statuses.find(kind);
        if (found == statuses.end()) continue;
        result.rows.push_back({std::string(kind.displayName()), found->second.diagnosticText()});
    }
    if (result.rows.empty()) result.rows.push_back({"state", "none has reported yet"});
    return result;
}

}  // namespace

DiagnosticReport::Section CollectorDiagnostics::collectors(const std::map<CollectorKind, CollectorStatus>& statuses) {
    return section("Collectors", statuses);
}

DiagnosticReport::Section CollectorDiagnostics::collectors(const std::map<std::string, std::string>& stored) {
    std::map<CollectorKind, CollectorStatus> decoded;
    for (const auto& [key, value] : stored) {
        auto kind = CollectorKind::fromRawValue(key);
        if (!kind) continue;
        auto status = CollectorStatus::fromJSON(value);
        if (!status) continue;
        decoded.insert_or_assign(*kind, std::move(*status));
    }
    return section("Collectors (as last saved)", decoded);
}

}  // namespace morrowlake

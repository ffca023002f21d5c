// Writes the OpenAPI document as the router serves it, for every scope and with access off,
// into the given folder, so the pinned linter can read both.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Access/OpenAPIDocument.hpp"

int main(int argc, char** argv) {
    using morrowlake::ExternalAccessSettings;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);

    ExternalAccessSettings allScopes;
    allScopes.enabled = true;
    allScopes.httpEnabled = true;
    const std::pair<const char*, ExternalAccessSettings> documents[] = {
        {"openapi-all-scopes.json", allScopes},
        {"openapi-access-off.json", ExternalAccessSettings{}},
    };
    for (const auto& [name, settings] : documents) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << morrowlake::OpenAPIDocument::make(ExternalAccessSettings::defaultHTTPPort, settings).encoded(true) << "\n";
        if (!out.flush()) {
            std::fprintf(stderr, "could not write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}

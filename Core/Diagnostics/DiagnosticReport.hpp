#pragma once

#include <string>
#include <vector>

namespace morrowlake {

// The diagnostic report's building blocks: sections of label/value rows and free lines.
struct DiagnosticReport {
    struct Row {
        std::string label;
        std::string value;

        bool operator==(const Row&) const = default;
    };

    struct Section {
        std::string title;
        std::vector<Row> rows;
        std::vector<std::string> lines;

        bool operator==(const Section&) const = default;
    };
};

}  // namespace morrowlake

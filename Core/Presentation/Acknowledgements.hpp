#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morrowlake {

// One open-source component the About pane acknowledges.
struct Acknowledgement {
    std::string id;
    std::string name;
    std::string use;
    std::string terms;
    std::string copyright;
    std::optional<std::string> website;

    // The text file in Resources/ holding the component's full terms.
    std::string resourceName() const { return "Acknowledgement-" + id; }

    bool operator==(const Acknowledgement&) const = default;
};

struct Acknowledgements {
    // Made once, in display order.
    static const std::vector<Acknowledgement>& all();
};

}  // namespace morrowlake

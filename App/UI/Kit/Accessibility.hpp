#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace morrowlake {

// A view's accessibility texts as the views name them, put where Qt and AT-SPI read them: the
// identifier becomes the object name (what tests and the snapshot driver find a view by), the
// label the accessible name, the hint the accessible description and the help text the tool tip.
struct Accessibility {
    std::optional<QString> identifier;
    std::optional<QString> label;
    std::optional<QString> hint;
    std::optional<QString> help;

    void applyTo(QWidget* widget) const;
};

}  // namespace morrowlake

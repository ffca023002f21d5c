#pragma once

#include <QString>

#include <optional>

class QLabel;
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

    // The label speaks as a heading, so a screen reader can jump from one to the next. Before
    // the label has a text: with accessibility on, the text's change already makes its interface.
    static void markHeading(QLabel* label);
};

}  // namespace morrowlake

#pragma once

#include <QFont>

#include "App/UI/Kit/Appearance.hpp"

class QWidget;

namespace morrowlake {

// The four font roles the windows, the popover, the settings and onboarding share, each made
// once on first use from the kit's text styles.
struct Typography {
    Typography() = delete;

    static const QFont& sectionTitle();  // title 2, regular
    static const QFont& rowTitle();      // callout, medium
    static const QFont& caption();       // caption, regular
    static const QFont& label();         // caption 2, semibold
};

// A hierarchical foreground for `view` and everything inside: its text in the label colour of
// `level`, following the light and dark appearance. A disabled view keeps the dimmed colour.
void foregroundStyle(QWidget* view, Appearance::Label level);

// The `labelStyle()` modifier: `Typography::label()` in the tertiary foreground.
void labelStyle(QWidget* view);

}  // namespace morrowlake

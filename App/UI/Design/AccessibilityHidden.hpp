#pragma once

class QWidget;

namespace morrowlake {

// Hides a purely decorative view from assistive technology (an icon beside the text that names
// its row): its accessible interface reports it invisible, so screen readers pass over it.
void hideFromAccessibility(QWidget* view);
bool isHiddenFromAccessibility(const QWidget* view);

}  // namespace morrowlake

#pragma once

class QAbstractButton;

namespace morrowlake {

// The one look of a button of the destructive role: its title in the system red, following the
// light and dark appearance. A disabled button keeps the palette's dimmed title.
void destructiveStyle(QAbstractButton* button);

}  // namespace morrowlake

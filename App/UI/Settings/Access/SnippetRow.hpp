#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "Core/Presentation/AccessSnippets.hpp"

class QPushButton;

namespace morrowlake {

// The pane's `copied` as a row sees it: what was copied last, and the way to mark a copy.
struct CopiedBinding {
    std::function<std::optional<std::string>()> get;
    std::function<void(std::string)> set;
};

// One client snippet of the Access pane: its title and copy button, where it goes, and the
// text itself. The button reads "Copied" while the pane's last copy is this snippet.
class SnippetRow : public QWidget {
    Q_OBJECT
public:
    SnippetRow(AccessSnippet snippet, CopiedBinding copied, QWidget* parent = nullptr);

    const AccessSnippet snippet;

    QPushButton* copyButton() const { return button_; }
    // Re-reads the binding; the pane calls it whenever its `copied` changes.
    void refresh();

private:
    CopiedBinding copied_;
    QPushButton* button_;
};

}  // namespace morrowlake

#pragma once

#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

// One block of monospaced text (a path, a snippet, a command) that the user can select and
// copy: the caption font's monospaced form over a faint rounded panel. Plain text.
class CodeBlock : public WrapLabel {
    Q_OBJECT
public:
    explicit CodeBlock(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morrowlake

#pragma once

#include <QPushButton>

namespace morrowlake {

// The one prominent button: the default button of its window, filled with the theme's accent
// under a white title. The fill is read at paint time, since the theme reaches the button only
// once it is inside its window, and follows every later change of the theme or the appearance.
class ProminentButton : public QPushButton {
    Q_OBJECT
public:
    explicit ProminentButton(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morrowlake

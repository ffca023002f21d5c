#include "App/UI/Kit/FailureLine.hpp"

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

FailureLine::FailureLine(QWidget* parent) : WrapLabel({}, parent) {
    // A footnote's size: it stands under a control, as the control's footnotes do.
    setFont(TextStyle::font(TextStyle::footnote));
    setVisible(false);
    tint();
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { tint(); });
}

void FailureLine::say(const std::optional<std::string>& failure) {
    setText(failure ? QString::fromStdString(*failure) : QString());
    setVisible(failure.has_value());
}

void FailureLine::tint() {
    QPalette palette = this->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, Appearance::systemRed());
    setPalette(palette);
}

}  // namespace morrowlake

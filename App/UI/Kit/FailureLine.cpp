#include "App/UI/Kit/FailureLine.hpp"

#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

FailureLine::FailureLine(QWidget* parent) : WrapLabel({}, parent) {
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

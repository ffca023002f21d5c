#include "App/UI/Settings/SettingsFootnote.hpp"

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

SettingsFootnote::SettingsFootnote(const QString& text, QWidget* parent) : WrapLabel(text, parent) {
    setFont(Typography::caption());
    foregroundStyle(this, Appearance::Label::secondary);
}

}  // namespace morrowlake

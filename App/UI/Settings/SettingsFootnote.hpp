#pragma once

#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

// The small secondary text under a settings control: the caption font in the secondary
// colour, wrapping onto every line it needs, never cut short. Plain text.
class SettingsFootnote : public WrapLabel {
    Q_OBJECT
public:
    explicit SettingsFootnote(const QString& text, QWidget* parent = nullptr);
};

}  // namespace morrowlake

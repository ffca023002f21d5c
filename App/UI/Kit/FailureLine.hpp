#pragma once

#include <optional>
#include <string>

#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

// What failed, said beside the control the person used: wrapping text in the system red that
// follows the light and dark appearance, hidden while there is nothing to say.
class FailureLine : public WrapLabel {
    Q_OBJECT
public:
    explicit FailureLine(QWidget* parent = nullptr);

    void say(const std::optional<std::string>& failure);

private:
    void tint();
};

}  // namespace morrowlake

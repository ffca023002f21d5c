#pragma once

#include <QDBusConnection>

#include "App/UI/Kit/Appearance.hpp"

namespace morrowlake {

// The desktop's preference through the settings portal ("org.freedesktop.appearance"
// "color-scheme": 1 dark, 2 light, 0 none). A desktop without the portal states none.
class PortalColorScheme final : public SystemColorScheme {
public:
    PortalColorScheme();
    explicit PortalColorScheme(QDBusConnection bus);
    std::optional<ColorScheme> preferred() override;

private:
    QDBusConnection bus_;
};

}  // namespace morrowlake

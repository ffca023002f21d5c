#include "App/UI/Kit/PortalColorScheme.hpp"

#include <QDBusMessage>
#include <QDBusVariant>

#include "Core/Foundation/Log.hpp"

namespace morrowlake {

namespace {
// The portal answers from the session bus at once; start-up waits for it no longer than this.
constexpr int replyTimeoutMs = 1000;
}  // namespace

PortalColorScheme::PortalColorScheme() : bus_(QDBusConnection::sessionBus()) {}

PortalColorScheme::PortalColorScheme(QDBusConnection bus) : bus_(std::move(bus)) {}

std::optional<ColorScheme> PortalColorScheme::preferred() {
    if (!bus_.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.Settings", "Read");
    call << QString("org.freedesktop.appearance") << QString("color-scheme");
    QDBusMessage reply = bus_.call(call, QDBus::Block, replyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        Log::app().info("The desktop states no colour scheme: %{public}s", {reply.errorName().toStdString()});
        return std::nullopt;
    }
    // "Read" wraps the value in a variant of its own, inside the reply's variant.
    QVariant value = reply.arguments().constFirst();
    while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    bool isNumber = false;
    uint scheme = value.toUInt(&isNumber);
    if (!isNumber) return std::nullopt;
    if (scheme == 1) return ColorScheme::dark;
    if (scheme == 2) return ColorScheme::light;
    return std::nullopt;
}

}  // namespace morrowlake

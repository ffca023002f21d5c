#include "App/UI/Kit/Appearance.hpp"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QVariant>
#include <QWidget>

#include "App/UI/Kit/PortalColorScheme.hpp"
#include "Core/Settings/Defaults.hpp"

namespace morrowlake {

namespace {

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

bool usesFusion() {
    QStyle* style = QApplication::style();
    return style && style->name().compare("fusion", Qt::CaseInsensitive) == 0;
}

}  // namespace

Appearance& Appearance::shared() {
    static Appearance* appearance = new Appearance();
    return *appearance;
}

void Appearance::set(Choice choice) {
    Appearance& self = shared();
    self.choice_ = choice;
    ColorScheme scheme = ColorScheme::light;
    if (choice == Choice::dark) scheme = ColorScheme::dark;
    if (choice == Choice::none) {
        if (!self.system_) self.system_ = std::make_shared<PortalColorScheme>();
        scheme = self.system_->preferred().value_or(ColorScheme::light);
    }
    bool changed = scheme != self.scheme_;
    self.scheme_ = scheme;
    self.apply();
    if (changed) Q_EMIT self.changed(scheme);
}

Appearance::Choice Appearance::choice() { return shared().choice_; }

ColorScheme Appearance::scheme() { return shared().scheme_; }

void Appearance::setSystemColorScheme(std::shared_ptr<SystemColorScheme> source) { shared().system_ = std::move(source); }

void Appearance::setAccent(const QColor& accent) {
    shared().accent_ = accent;
    shared().apply();
}

QColor Appearance::accent() {
    Appearance& self = shared();
    // Until a theme says otherwise: the built-in accent, read as sRGB.
    if (!self.accent_.isValid()) self.accent_ = QColor(QString::fromLatin1(Defaults::accentHex));
    return self.accent_;
}

void Appearance::apply() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    if (!usesFusion()) QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(palette(scheme_, accent()));
}

QColor Appearance::text(ColorScheme scheme) { return scheme == ColorScheme::dark ? QColor(255, 255, 255) : QColor(0, 0, 0); }

QColor Appearance::label(Label level, ColorScheme scheme) {
    switch (level) {
        case Label::primary: return withAlpha(text(scheme), 0.85);
        case Label::secondary: return withAlpha(text(scheme), 0.5);
        case Label::tertiary: return withAlpha(text(scheme), 0.26);
        case Label::quaternary: return withAlpha(text(scheme), 0.1);
    }
    return text(scheme);
}

QColor Appearance::windowBackground(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(0x32, 0x32, 0x32) : QColor(0xEC, 0xEC, 0xEC);
}

QColor Appearance::systemRed(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
}

QColor Appearance::systemOrange(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
}

QPalette Appearance::palette(ColorScheme scheme, const QColor& accent) {
    const bool dark = scheme == ColorScheme::dark;
    const QColor primary = label(Label::primary, scheme);
    const QColor tertiary = label(Label::tertiary, scheme);
    QPalette result;
    auto both = [&result](QPalette::ColorRole role, const QColor& colour) {
        result.setColor(QPalette::Active, role, colour);
        result.setColor(QPalette::Inactive, role, colour);
        result.setColor(QPalette::Disabled, role, colour);
    };
    both(QPalette::Window, windowBackground(scheme));
    both(QPalette::Base, dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xFF, 0xFF, 0xFF));
    both(QPalette::AlternateBase, dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xF4, 0xF5, 0xF5));
    both(QPalette::Button, dark ? QColor(0x56, 0x56, 0x56) : QColor(0xFF, 0xFF, 0xFF));
    both(QPalette::Light, dark ? QColor(0x6E, 0x6E, 0x6E) : QColor(0xFF, 0xFF, 0xFF));
    both(QPalette::Midlight, dark ? QColor(0x5A, 0x5A, 0x5A) : QColor(0xF0, 0xF0, 0xF0));
    both(QPalette::Mid, dark ? QColor(0x40, 0x40, 0x40) : QColor(0xC8, 0xC8, 0xC8));
    both(QPalette::Dark, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xA0, 0xA0, 0xA0));
    both(QPalette::Shadow, QColor(0, 0, 0));
    both(QPalette::BrightText, QColor(0xFF, 0xFF, 0xFF));
    both(QPalette::Highlight, accent);
    both(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
    both(QPalette::Link, dark ? QColor(0x41, 0x9C, 0xFF) : QColor(0x00, 0x68, 0xDA));
    both(QPalette::LinkVisited, dark ? QColor(0xB0, 0x7C, 0xFF) : QColor(0x80, 0x3E, 0xD1));
    both(QPalette::ToolTipBase, dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xFF, 0xFF, 0xFF));
    both(QPalette::ToolTipText, primary);
    both(QPalette::PlaceholderText, tertiary);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        result.setColor(QPalette::Active, role, primary);
        result.setColor(QPalette::Inactive, role, primary);
        result.setColor(QPalette::Disabled, role, tertiary);
    }
    return result;
}

namespace {

// Where a view keeps its level, so one connection serves every later change of it.
const char* const foregroundProperty = "morrowlake.foreground";

void applyForeground(QWidget* view) {
    auto level = static_cast<Appearance::Label>(view->property(foregroundProperty).toInt());
    const QColor colour = Appearance::label(level);
    QPalette palette = view->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, colour);
    view->setPalette(palette);
}

}  // namespace

void foregroundStyle(QWidget* view, Appearance::Label level) {
    const bool following = view->property(foregroundProperty).isValid();
    view->setProperty(foregroundProperty, static_cast<int>(level));
    applyForeground(view);
    if (following) return;
    QObject::connect(&Appearance::shared(), &Appearance::changed, view, [view] { applyForeground(view); });
}

}  // namespace morrowlake

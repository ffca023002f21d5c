#include "App/UI/Design/Typography.hpp"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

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

const QFont& Typography::sectionTitle() {
    static const QFont font = TextStyle::system(TextStyle::pixelSize(TextStyle::title2), QFont::Normal);
    return font;
}

const QFont& Typography::rowTitle() {
    static const QFont font = TextStyle::system(TextStyle::pixelSize(TextStyle::callout), QFont::Medium);
    return font;
}

const QFont& Typography::caption() {
    static const QFont font = TextStyle::system(TextStyle::pixelSize(TextStyle::caption), QFont::Normal);
    return font;
}

const QFont& Typography::label() {
    static const QFont font = TextStyle::system(TextStyle::pixelSize(TextStyle::caption2), QFont::DemiBold);
    return font;
}

void foregroundStyle(QWidget* view, Appearance::Label level) {
    const bool following = view->property(foregroundProperty).isValid();
    view->setProperty(foregroundProperty, static_cast<int>(level));
    applyForeground(view);
    if (following) return;
    QObject::connect(&Appearance::shared(), &Appearance::changed, view, [view] { applyForeground(view); });
}

void labelStyle(QWidget* view) {
    view->setFont(Typography::label());
    foregroundStyle(view, Appearance::Label::tertiary);
}

}  // namespace morrowlake

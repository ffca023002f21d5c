#include "App/UI/Kit/MessageLine.hpp"

#include <QEvent>
#include <QLabel>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/Theme.hpp"
#include "App/UI/Kit/ViewEnvironment.hpp"

namespace morrowlake {

MessageLine::MessageLine(Kind kind, QWidget* parent) : MessageLine(kind, TextStyle::font(TextStyle::footnote), parent) {}

MessageLine::MessageLine(Kind kind, const QFont& font, QWidget* parent) : WrapLabel({}, parent), kind_(kind) {
    setFont(font);
    setVisible(false);
    tint();
    connect(&Appearance::shared(), &Appearance::changed, this, [this] { tint(); });
    // The theme a window or a sheet hands down tints a warning.
    ViewEnvironment::observe(this, [this] { tint(); });
}

void MessageLine::say(const std::optional<std::string>& message) {
    setText(message ? QString::fromStdString(*message) : QString());
    setVisible(message.has_value());
}

void MessageLine::setSymbol(std::string symbol, int side, int spacing) {
    // The symbol stands in the text's leading margin, on the first line.
    if (!symbolView_) symbolView_ = new QLabel(this);
    symbol_ = std::move(symbol);
    side_ = side;
    symbolView_->setGeometry(0, 0, side, side);
    setContentsMargins(side + spacing, 0, 0, 0);
    tint();
}

void MessageLine::setKind(Kind kind) {
    if (kind == kind_) return;
    kind_ = kind;
    tint();
}

QColor MessageLine::colour() const {
    switch (kind_) {
        case Kind::error: return Appearance::systemRed();
        case Kind::warning: return Theme::of(this).accent.sRGB();
        case Kind::note: return Appearance::label(Appearance::Label::secondary);
    }
    return Appearance::systemRed();
}

void MessageLine::changeEvent(QEvent* event) {
    WrapLabel::changeEvent(event);
    if (event->type() == QEvent::ParentChange) tint();
}

void MessageLine::showEvent(QShowEvent* event) {
    tint();
    WrapLabel::showEvent(event);
}

void MessageLine::tint() {
    const QColor now = colour();
    QPalette palette = this->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, now);
    setPalette(palette);
    if (symbolView_)
        symbolView_->setPixmap(SymbolIcon::pixmap(symbol_, QSize(side_, side_), now, symbolView_->devicePixelRatioF()));
}

}  // namespace morrowlake

#include "App/UI/Onboarding/OnboardingLook.hpp"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/WrapLabel.hpp"

namespace morrowlake {

namespace {

QColor withOpacity(QColor colour, qreal opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

class LinkButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor colour = isEnabled() ? Theme::of(this).accent.sRGB() : Appearance::label(Appearance::Label::quaternary);
        painter.setPen(colour);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
    }
};

}  // namespace

WrapLabel* OnboardingLook::text(const QString& value, const QFont& font, std::optional<Appearance::Label> level,
                                QWidget* parent) {
    auto* label = new WrapLabel(value, parent);
    label->setFont(font);
    if (level) foregroundStyle(label, *level);
    return label;
}

void OnboardingLook::tighten(QBoxLayout* layout, int spacing) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
}

QPushButton* OnboardingLook::linkButton(const QString& title, QWidget* parent) {
    auto* made = new LinkButton(title, parent);
    made->setAutoDefault(false);
    made->setFlat(true);
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

QPushButton* OnboardingLook::button(const QString& title, QWidget* parent) {
    auto* made = new QPushButton(title, parent);
    made->setAutoDefault(false);
    return made;
}

OnboardingDivider::OnboardingDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OnboardingDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(Appearance::label(Appearance::Label::quaternary), opacity));
}

OnboardingCard::OnboardingCard(QWidget* parent) : QWidget(parent) {}

void OnboardingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, withOpacity(Appearance::label(Appearance::Label::primary), fillOpacity));
}

OnboardingSymbol::OnboardingSymbol(std::string name, Colour colour, QSize size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), colour_(std::move(colour)), size_(size) {
    setFixedSize(size);
}

void OnboardingSymbol::setSymbol(std::string name, Colour colour) {
    name_ = std::move(name);
    colour_ = std::move(colour);
    update();
}

void OnboardingSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SymbolIcon::paint(painter, QRectF(rect()), name_, colour_(this));
}

OnboardingSymbol::Colour accentColour(qreal opacity) {
    return [opacity](const QWidget* view) { return withOpacity(Theme::of(view).accent.sRGB(), opacity); };
}

OnboardingSymbol::Colour labelColour(Appearance::Label level) {
    return [level](const QWidget*) { return Appearance::label(level); };
}

}  // namespace morrowlake

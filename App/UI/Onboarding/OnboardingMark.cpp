#include "App/UI/Onboarding/OnboardingMark.hpp"

#include <QPainter>

#include "App/UI/Design/AccessibilityHidden.hpp"
#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Onboarding/MarkPart.hpp"

namespace morrowlake {

OnboardingMark::OnboardingMark(std::string symbol, QWidget* parent) : QWidget(parent), symbol(std::move(symbol)) {
    setFixedSize(frame);
    hideFromAccessibility(this);
}

QRectF OnboardingMark::markRect() { return {(frame.width() - markSide) / 2, 0, markSide, markSide}; }

QRectF OnboardingMark::symbolRect() {
    return {(frame.width() - symbolSide) / 2, symbolOffset, symbolSide, symbolSide};
}

void OnboardingMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor accent = Theme::of(this).accent.sRGB();
    const Appearance::Label ceilingLevel =
        Appearance::isDark() ? Appearance::Label::secondary : Appearance::Label::tertiary;
    painter.fillPath(MarkPart{MarkPart::Part::ceiling}.path(markRect()), Appearance::label(ceilingLevel));
    painter.fillPath(MarkPart{MarkPart::Part::drop}.path(markRect()), accent);
    QColor symbolColour = accent;
    symbolColour.setAlphaF(static_cast<float>(symbolColour.alphaF() * symbolOpacity));
    SymbolIcon::paint(painter, symbolRect(), symbol, symbolColour);
}

}  // namespace morrowlake

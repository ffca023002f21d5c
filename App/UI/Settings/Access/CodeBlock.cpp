#include "App/UI/Settings/Access/CodeBlock.hpp"

#include <QPainter>
#include <QPainterPath>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"

namespace morrowlake {

namespace {
constexpr int padding = 8;
constexpr qreal codeCornerRadius = 6;
}  // namespace

CodeBlock::CodeBlock(const QString& text, QWidget* parent) : WrapLabel(text, parent) {
    setFont(TextStyle::font(TextStyle::caption, TextStyle::Variant::monospaced));
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setContentsMargins(padding, padding, padding, padding);
    QSizePolicy policy = sizePolicy();  // keeps the height for the width
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    setSizePolicy(policy);
}

void CodeBlock::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Appearance::label(Appearance::Label::primary);
        fill.setAlphaF(0.05f);
        QPainterPath panel;
        panel.addRoundedRect(QRectF(rect()), codeCornerRadius, codeCornerRadius);
        painter.fillPath(panel, fill);
    }
    WrapLabel::paintEvent(event);
}

}  // namespace morrowlake

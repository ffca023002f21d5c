#include "App/UI/MenuBar/PopoverRow.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>

#include <algorithm>

#include "App/UI/Design/Theme.hpp"
#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/SymbolIcon.hpp"
#include "App/UI/Kit/TextStyle.hpp"
#include "App/UI/MenuBar/HoverHighlight.hpp"

namespace morrowlake {

PopoverRow::PopoverRow(QAbstractButton* button) : QObject(button), button_(button) {
    button->installEventFilter(this);
}

PopoverRow* PopoverRow::of(const QAbstractButton* button) {
    return button ? button->findChild<PopoverRow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

PopoverRow* row(QAbstractButton& button, const QString& title, std::string_view symbol, bool isProminent) {
    PopoverRow* made = PopoverRow::of(&button);
    if (!made) made = new PopoverRow(&button);
    made->title_ = title;
    made->symbol_ = std::string(symbol);
    made->isProminent_ = isProminent;
    HoverHighlight::apply(&button);
    // Doubled: a "&" in the text would mark a mnemonic.
    button.setText(QString(title).replace("&", "&&"));
    button.setFont(TextStyle::font(TextStyle::callout));
    button.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button.setMinimumWidth(0);
    const int content = std::max(PopoverRow::symbolSize, QFontMetrics(button.font()).height());
    button.setFixedHeight(content + 2 * PopoverRow::verticalPadding);
    button.setCursor(Qt::ArrowCursor);
    button.update();
    return made;
}

bool PopoverRow::eventFilter(QObject* watched, QEvent* event) {
    // The row replaces the button's own drawing.
    if (watched == button_ && event->type() == QEvent::Paint) {
        paint();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void PopoverRow::paint() {
    QPainter painter(button_);
    const QRectF whole = button_->rect();
    if (const HoverHighlight* highlight = HoverHighlight::of(button_)) highlight->paint(painter, whole);
    const bool enabled = button_->isEnabled();
    const QRectF content = whole.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);

    QColor symbolColour = isProminent_ ? Theme::of(button_).accent.sRGB() : Appearance::label(Appearance::Label::secondary);
    if (!enabled) symbolColour = Appearance::label(Appearance::Label::quaternary);
    const QRectF frame(content.left(), content.top(), symbolFrame, content.height());
    const QRectF symbolRect(frame.center().x() - symbolSize / 2.0, frame.center().y() - symbolSize / 2.0, symbolSize,
                            symbolSize);
    SymbolIcon::paint(painter, symbolRect, symbol_, symbolColour);

    painter.setFont(button_->font());
    painter.setPen(Appearance::label(enabled ? Appearance::Label::primary : Appearance::Label::tertiary));
    const QRectF text = content.adjusted(symbolFrame + spacing, 0, 0, 0);
    const QString shown = painter.fontMetrics().elidedText(title_, Qt::ElideRight, static_cast<int>(text.width()));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace morrowlake

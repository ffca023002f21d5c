#pragma once

#include <QWidget>

#include <string>

namespace morrowlake {

class WrapLabel;

// The look of every label in the main window's sidebar footer: the icon in a frame 18 points
// wide, 8 points before the title, the two aligned on the title's first baseline.
struct SidebarFooterLabelStyle {
    static constexpr int iconWidth = 18;
    static constexpr int spacing = 8;

    // The symbol's square for a title whose first baseline lies at `baseline`: as tall as the
    // font's pixel size, centred on its capital letters and in the icon frame.
    static QRectF iconRect(qreal baseline, qreal fontPixelSize, qreal capHeight);
};

// A label drawn in that style: a symbol and a title that wraps onto as many lines as it needs.
// It takes its font and foreground from where it sits (a button of the footer sets them); the
// symbol is drawn in the text colour. Clicks go through to the control that holds it.
class SidebarFooterLabel : public QWidget {
    Q_OBJECT
public:
    SidebarFooterLabel(const QString& title, std::string symbol, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    const std::string& symbol() const { return symbol_; }
    void setSymbol(std::string symbol);
    // Where the symbol is drawn, in this label's coordinates.
    QRectF iconRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WrapLabel* title_;
    std::string symbol_;
};

}  // namespace morrowlake

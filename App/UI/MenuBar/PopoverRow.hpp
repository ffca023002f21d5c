#pragma once

#include <QObject>
#include <QString>

#include <string>
#include <string_view>

class QAbstractButton;

namespace morrowlake {

// The label every action row of the popover wears: a symbol in a 20-point frame (the accent
// colour when prominent, else secondary), the title in the callout font on one line, the rest
// empty; padded 5 above and below and 8 at the sides, over the hover highlight. It draws the
// whole button it lives on, menu buttons included (no menu indicator), and the button's text is
// the title, so it is what the button is called unless given another accessible name.
class PopoverRow : public QObject {
    Q_OBJECT
public:
    static constexpr int symbolFrame = 20;
    static constexpr int symbolSize = 16;
    static constexpr int spacing = 8;
    static constexpr int verticalPadding = 5;
    static constexpr int horizontalPadding = 8;

    static PopoverRow* of(const QAbstractButton* button);

    const QString& title() const { return title_; }
    const std::string& symbol() const { return symbol_; }
    bool isProminent() const { return isProminent_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PopoverRow(QAbstractButton* button);
    void paint();

    friend PopoverRow* row(QAbstractButton& button, const QString& title, std::string_view symbol, bool isProminent);

    QAbstractButton* button_;
    QString title_;
    std::string symbol_;
    bool isProminent_ = false;
};

// Makes `button` a row with these parts, or gives its row new ones; it carries `HoverHighlight`.
PopoverRow* row(QAbstractButton& button, const QString& title, std::string_view symbol, bool isProminent);

}  // namespace morrowlake

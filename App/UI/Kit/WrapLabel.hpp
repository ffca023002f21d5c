#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>

#include <array>

namespace morrowlake {

// Text that wraps onto as many lines as it needs and is never cut short: it reports the height it
// needs for a width, so a layout gives it every line. Plain text always (a message, a path or a
// title from the model must not render as markup).
class WrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrapLabel(const QString& text = {}, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize textSize(int width) const;
    QRect bounds(int inner, int flags) const;

    // Nested layouts ask the same widths many times over at each pass: the text's layout at a
    // width is kept while its text, font and flags stay.
    struct Measured {
        int inner = -1;
        QRect bounds;
    };
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable int measuredFlags_ = 0;
    mutable std::array<Measured, 4> measured_;
    mutable size_t nextMeasured_ = 0;
};

}  // namespace morrowlake

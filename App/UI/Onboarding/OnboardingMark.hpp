#pragma once

#include <QWidget>

#include <string>

namespace morrowlake {

// The application's mark above a step's symbol, at the head of a setup step; decoration only,
// hidden from assistive technology. The theme and the appearance are read when it paints.
class OnboardingMark : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize frame{68, 56};
    static constexpr qreal markSide = 24;
    static constexpr qreal symbolSide = 24;
    static constexpr qreal symbolOffset = 27;
    static constexpr qreal symbolOpacity = 0.85;

    explicit OnboardingMark(std::string symbol, QWidget* parent = nullptr);

    const std::string symbol;

    // Where the two layers are drawn, top centre of the frame.
    static QRectF markRect();
    static QRectF symbolRect();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace morrowlake

#pragma once

#include <QWidget>

namespace morrowlake {

// The popover's hairline: the separator colour at the given opacity, the full width.
class PopoverDivider : public QWidget {
    Q_OBJECT
public:
    explicit PopoverDivider(qreal opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal opacity_;
};

}  // namespace morrowlake

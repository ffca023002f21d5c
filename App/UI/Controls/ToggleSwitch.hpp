#pragma once

#include <QAbstractButton>

namespace morrowlake {

// A small two-state switch: a rounded track, the accent colour while on, and a knob. It does not
// flip itself; its owner sets the state it should show. Disabled, it is drawn faded.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return on_; }
    QSize sizeHint() const override { return {26, 15}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool on_ = false;
};

}  // namespace morrowlake

#pragma once

#include <QWidget>

#include <initializer_list>

class QLabel;
class QVBoxLayout;

namespace morrowlake {

// A titled block of a statistics display: a small heading over its content, 8 points apart,
// across the full width offered. For accessibility a container labelled with its title.
class GlanceSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 8;

    GlanceSection(const QString& title, std::initializer_list<QWidget*> content = {}, QWidget* parent = nullptr);

    QString title() const;
    // One more view under the ones before, 8 points below them.
    void addContent(QWidget* view);
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
    QVBoxLayout* stack_;
};

}  // namespace morrowlake

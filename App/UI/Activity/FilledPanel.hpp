#pragma once

#include <QString>
#include <QWidget>

#include <string>

#include "App/UI/Kit/Appearance.hpp"
#include "App/UI/Kit/TextStyle.hpp"

class QLabel;

namespace morrowlake {

// A rounded card behind the activity page's blocks: a label colour at a low opacity, continuous
// corners, following the light and dark appearance. Its content is whatever layout it is given.
class FilledPanel : public QWidget {
    Q_OBJECT
public:
    FilledPanel(Appearance::Label colour, double opacity, qreal cornerRadius, QWidget* parent = nullptr);

    QColor fill() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Appearance::Label colour_;
    double opacity_;
    qreal cornerRadius_;
};

// A plain text (never markup) in a text style and a label colour; `wraps` gives it every line
// it needs at any width.
QLabel* activityText(const QString& text, TextStyle::Name style, Appearance::Label colour, bool wraps,
                     QWidget* parent = nullptr);
QLabel* activityText(const std::string& text, TextStyle::Name style, Appearance::Label colour, bool wraps,
                     QWidget* parent = nullptr);

}  // namespace morrowlake

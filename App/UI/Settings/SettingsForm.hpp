#pragma once

#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace morrowlake {

class StoredSettings;
struct Accessibility;
struct Settings;

// The grouped form that holds a pane's sections, one under the other, scrolling over the
// window's own background. The sections are built once, when the form is made.
class SettingsForm : public QScrollArea {
    Q_OBJECT
public:
    using Content = std::function<std::vector<QWidget*>()>;

    explicit SettingsForm(const Content& content, QWidget* parent = nullptr);

    const std::vector<QWidget*>& sections() const { return sections_; }

protected:
    // For a pane whose sections need its own members: adds them below the others, once those
    // members exist.
    void appendSections(const std::vector<QWidget*>& sections);

private:
    std::vector<QWidget*> sections_;
};

// One group of a form: its header above a rounded box that holds the rows.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString& header, QWidget* parent = nullptr);

    QLabel* header() const { return header_; }
    // Adds a row (a control, a footnote) at the bottom of the box; the box takes it.
    void addRow(QWidget* row);

private:
    QLabel* header_;
    QWidget* box_;
    QVBoxLayout* rows_;
};

// A name on the leading edge and its value (a control, a link, a row of links) at the trailing
// edge of one line.
QWidget* labelledRow(const QString& name, QWidget* value, QWidget* parent = nullptr);
// The same for a text value: selectable, wrapping at the trailing edge, named by `name`.
QWidget* labelledValue(const QString& name, QLabel* value, QWidget* parent = nullptr);

// A settings switch: it shows the stored field, and a flip only asks `write` for the new
// value. The box stays where the stored settings put it until a save has gone through, so a
// refused save leaves it unmoved; an update from the model never reports a flip.
QCheckBox* settingsSwitch(StoredSettings& settings, const QString& title, std::function<bool(const Settings&)> read,
                          std::function<void(bool)> write, QWidget* parent = nullptr);

// A form button as wide as its title, on the leading edge.
QPushButton* settingsButton(const QString& title, const Accessibility& accessibility, QWidget* parent);

}  // namespace morrowlake

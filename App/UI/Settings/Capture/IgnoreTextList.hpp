#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace morrowlake {

class IgnoreDisclosure;
class IgnoreRow;

// An exclusion list of typed entries (the websites): a row per entry and a field to add one.
// It saves nothing: an accepted entry goes to `onAdd`, a Remove to `onRemove`, and the owner
// hands in the new entries with `setValues`. The draft and the open state stay across that.
class IgnoreTextList : public QWidget {
    Q_OBJECT
public:
    using OnAdd = std::function<void(const std::string&)>;
    using OnRemove = std::function<void(const std::string&)>;

    IgnoreTextList(const QString& title, const QString& placeholder, const QString& hint,
                   std::vector<std::string> defaults, std::vector<std::string> values, OnAdd onAdd, OnRemove onRemove,
                   QWidget* parent = nullptr);

    void setValues(std::vector<std::string> values);
    const std::vector<std::string>& values() const { return values_; }

    // The field's text.
    std::string draft() const;
    bool isExpanded() const;
    // Return in the field and the Add button: the trimmed draft, unless it is empty or listed
    // already; the field is cleared first.
    void add();

    IgnoreDisclosure* disclosure() const { return disclosure_; }
    QLineEdit* field() const { return field_; }
    QPushButton* addButton() const { return add_; }
    std::vector<IgnoreRow*> rows() const;

private:
    void showRows();

    std::vector<std::string> defaults_;
    std::vector<std::string> values_;
    OnAdd onAdd_;
    OnRemove onRemove_;
    IgnoreDisclosure* disclosure_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    QLineEdit* field_;
    QPushButton* add_;
};

}  // namespace morrowlake

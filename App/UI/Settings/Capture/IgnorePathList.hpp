#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace morrowlake {

class IgnoreDisclosure;
class IgnoreRow;
class InstalledAppsChooser;

// The exclusion list of folders: a row per added path with the home folder written "~", the
// folder chooser, and the built-in paths apart in a nested group. It saves nothing; the owner
// hands in the new paths with `setValues`.
class IgnorePathList : public QWidget {
    Q_OBJECT
public:
    using OnAdd = std::function<void(const std::vector<std::string>&)>;
    using OnRemove = std::function<void(const std::string&)>;

    static constexpr const char* hint =
        "Matched as a prefix on the real path. Folders you add here also stop their documents being named in window "
        "titles.";

    // `home`: the folder written "~"; empty: the current user's.
    IgnorePathList(std::vector<std::string> values, std::vector<std::string> defaults, OnAdd onAdd, OnRemove onRemove,
                   std::shared_ptr<InstalledAppsChooser> chooser, std::string home = {}, QWidget* parent = nullptr);

    void setValues(std::vector<std::string> values);
    const std::vector<std::string>& values() const { return values_; }
    // The entries that are not built in, and those that are, in stored order.
    std::vector<std::string> added() const;
    std::vector<std::string> builtIns() const;
    bool isExpanded() const;
    bool showsBuiltIns() const { return showsBuiltIns_; }
    void setShowsBuiltIns(bool shown);

    IgnoreDisclosure* disclosure() const { return disclosure_; }
    QPushButton* chooseButton() const { return choose_; }
    QToolButton* builtInsToggle() const { return builtInsToggle_; }
    std::vector<IgnoreRow*> addedRows() const;
    std::vector<IgnoreRow*> builtInRows() const;

private:
    // One path's row: the abbreviated path, Remove naming the full one.
    IgnoreRow* row(const std::string& path, bool isDefault, QWidget* parent);
    void showRows();

    std::vector<std::string> values_;
    std::vector<std::string> defaults_;
    OnAdd onAdd_;
    OnRemove onRemove_;
    std::shared_ptr<InstalledAppsChooser> chooser_;
    std::string home_;
    bool showsBuiltIns_ = false;
    IgnoreDisclosure* disclosure_;
    QWidget* addedBox_;
    QVBoxLayout* addedLayout_;
    QPushButton* choose_;
    QToolButton* builtInsToggle_;
    QWidget* builtInsBox_;
    QVBoxLayout* builtInsLayout_;
};

}  // namespace morrowlake

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Features/Settings/Retention/RetentionSlider.hpp"
#include "App/Shell/MainTask.hpp"
#include "App/Shell/MainThread.hpp"
#include "App/UI/Settings/SettingsForm.hpp"
#include "Core/Foundation/Clock.hpp"

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace morrowlake {

class RetentionModel;
class SettingsFootnote;
class MessageLine;

// The Retention pane: how long raw records are kept (one save per change), what the last pass
// did with a purge at once, and the database's size against its budget and where it lives.
// It draws what its model publishes; a save waiting when the pane goes is made at its time.
class RetentionSettingsPane : public SettingsForm {
    Q_OBJECT
public:
    struct Options {
        // The slider's quiet period; empty: the main loop's.
        MainThread::Scheduler timer;
        // Reveals the database file; empty: the desktop's file manager.
        std::function<void(const std::filesystem::path&)> reveal;
    };

    static constexpr const char* rawRecordsFootnote =
        "Raw records include individual window titles, file paths and when you prompted your agents. Morrowlake saves "
        "daily statistics and activity context locally before removing old raw records.";
    static constexpr const char* contextFootnote =
        "Retained activity context includes app, website, folder, project and optional Wi-Fi names. It stays on this "
        "computer until you clear history. Window titles are not copied into this context.";

    explicit RetentionSettingsPane(RetentionModel& model, QWidget* parent = nullptr);
    RetentionSettingsPane(RetentionModel& model, Options options, QWidget* parent = nullptr);
    ~RetentionSettingsPane() override;

    RetentionModel& model;

    RetentionSlider& slider() { return *slider_; }

    // What Purge now does: the model's manual pass, which runs to its end when the pane goes.
    MainTask<void> purge();

    // The texts as shown now.
    QString lastRunText() const;
    QString purgedText() const;
    QString vacuumText() const;
    QString sizeText() const;

    SettingsSection* rawEvents() const { return static_cast<SettingsSection*>(sections()[0]); }
    SettingsSection* lastPass() const { return static_cast<SettingsSection*>(sections()[1]); }
    SettingsSection* database() const { return static_cast<SettingsSection*>(sections()[2]); }
    QSlider* retentionSlider() const { return sliderControl_; }
    QLabel* daysLabel() const { return days_; }
    QPushButton* purgeButton() const { return purge_; }
    MessageLine* overBudgetNotice() const { return notice_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsSection* makeRawEvents();
    SettingsSection* makeLastPass();
    SettingsSection* makeDatabase();
    void redraw();

    Options options_;
    std::unique_ptr<RetentionSlider> slider_;
    bool shownOnce_ = false;

    QSlider* sliderControl_ = nullptr;
    QLabel* days_ = nullptr;
    QLabel* ran_ = nullptr;
    QLabel* purged_ = nullptr;
    QWidget* eventsRow_ = nullptr;
    QLabel* events_ = nullptr;
    QWidget* triggerRow_ = nullptr;
    QLabel* trigger_ = nullptr;
    QLabel* vacuum_ = nullptr;
    QWidget* warnings_ = nullptr;
    QVBoxLayout* warningRows_ = nullptr;
    QPushButton* purge_ = nullptr;
    QProgressBar* purging_ = nullptr;
    QLabel* waiting_ = nullptr;
    SettingsFootnote* passFootnote_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* budget_ = nullptr;
    MessageLine* notice_ = nullptr;
    SettingsFootnote* noticeFootnote_ = nullptr;
    QLabel* location_ = nullptr;
};

}  // namespace morrowlake

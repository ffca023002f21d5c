#pragma once

// The setup sheet as a user meets it: the main window over a started application model of the
// fixture, the session the model makes, shown by the window's sheet host. The home, config and
// data folders are the fixture's temporary ones; the Accessibility answer is the test's.

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

#include "App/Features/Onboarding/OnboardingModel.hpp"
#include "App/UI/Kit/SheetHost.hpp"
#include "App/UI/Onboarding/ClaudeHookDiffSheet.hpp"
#include "App/UI/Onboarding/OnboardingSheet.hpp"
#include "../MainWindow/MainWindowFixture.hpp"

namespace morrowlake::testing {

inline MainTask<bool> answeringGranted(std::shared_ptr<bool> granted) { co_return *granted; }

class OnboardingFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        model->setPermissionProbes({.accessibilityTrusted = [granted = granted] { return answeringGranted(granted); }, .loginItemEnabled = {}});
    }
    void TearDown() override {
        if (model) model->dismissOnboarding();
        MainWindowFixture::TearDown();
    }

    std::filesystem::path home() const { return folder / "home"; }
    std::filesystem::path claudeSettings() const { return home() / ".claude" / "settings.json"; }

    SheetHost& host() { return SheetHost::of(window.get()); }
    // The window on screen and the model's setup session in its sheet.
    OnboardingSheet& openSheet() {
        showWindow();
        model->startOnboarding();
        settle();
        EXPECT_TRUE(model->onboarding());
        QDialog* dialog = host().attachedSheet();
        EXPECT_NE(dialog, nullptr);
        OnboardingSheet* sheet = dialog ? dialog->findChild<OnboardingSheet*>() : nullptr;
        EXPECT_NE(sheet, nullptr);
        return *sheet;
    }
    std::shared_ptr<OnboardingModel> session() const { return model->onboarding(); }
    void goTo(OnboardingStep step) {
        while (session()->progress().step < step) session()->advance();
        settle();
    }

    // The review on the setup dialog's own host, none while none shows.
    SheetHost& reviewHost(OnboardingSheet& sheet) { return SheetHost::of(&sheet); }
    ClaudeHookDiffSheet* review(OnboardingSheet& sheet) {
        QDialog* dialog = reviewHost(sheet).attachedSheet();
        return dialog ? dialog->findChild<ClaudeHookDiffSheet*>() : nullptr;
    }

    std::shared_ptr<bool> granted = std::make_shared<bool>(false);
};

}  // namespace morrowlake::testing

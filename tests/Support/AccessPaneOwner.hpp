#pragma once

// A keyring in memory, and the owner of an access pane's model as the application model is: a change that widens access
// asks the owner with the desktop's reason and the test's answer decides it (held while `gate`
// is set); one that goes through is stored in the settings and applied to the access box over
// the test's database. Main thread only.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Access/AccessBox.hpp"
#include "App/Access/OwnerConfirmation.hpp"
#include "App/Features/Settings/Access/AccessPaneModel.hpp"
#include "App/Features/Settings/StoredSettings.hpp"
#include "App/Shell/MainTask.hpp"
#include "Core/Presentation/AccessConfirmation.hpp"

namespace morrowlake::testing {

// The keyring in memory: 43-character tokens, a new one each time one is made.
class MemoryAccessTokens final : public AccessTokenProviding {
public:
    std::optional<std::string> token() override {
        std::lock_guard lock(mutex);
        return stored;
    }
    std::string ensureToken() override {
        std::lock_guard lock(mutex);
        if (!stored) stored = next();
        return *stored;
    }
    std::string regenerate() override {
        std::lock_guard lock(mutex);
        stored = next();
        return *stored;
    }
    std::string next() {
        std::string made = "Tk" + std::to_string(++issued) + "-";
        made.resize(39, 'q');
        return made + "wxyz";
    }

    std::mutex mutex;
    std::optional<std::string> stored;
    int issued = 0;
};

class AccessPaneOwner {
public:
    using Outcome = OwnerConfirmation::Outcome;
    using Change = std::function<void(ExternalAccessSettings&)>;

    AccessPaneOwner(StoredSettings& settings, AccessBox& box, AccessBox::Store store)
        : settings_(settings), box_(box), store_(std::move(store)) {}

    // The pane model's services over this owner; the snippets name `dataFolder`.
    AccessPaneModel::Services services(std::optional<std::string> dataFolder) {
        return {
            [this](bool enabled) {
                return update(this, [enabled](ExternalAccessSettings& access) { access.enabled = enabled; });
            },
            [this](Change change) { return update(this, std::move(change)); },
            [this] { return store_.database; },
            [dataFolder] { return dataFolder; },
        };
    }

    // A change stored and applied without asking, as start-up finds it.
    MainTask<void> set(Change change) {
        store(change);
        return box_.apply(settings_.value().externalAccess, store_);
    }

    Outcome outcome = Outcome::confirmed;
    MainEvent* gate = nullptr;
    std::vector<std::string> reasons;

private:
    void store(const Change& change) {
        Settings next = settings_.value();
        change(next.externalAccess);
        settings_.setValue(next);
    }
    static MainTask<std::optional<std::string>> update(AccessPaneOwner* owner, Change change) {
        const ExternalAccessSettings current = owner->settings_.value().externalAccess;
        ExternalAccessSettings proposed = current;
        change(proposed);
        if (std::optional<std::string> reason = AccessConfirmation::reason(current, proposed)) {
            owner->reasons.push_back(*reason);
            if (MainEvent* gate = owner->gate) co_await gate->wait();
            if (owner->outcome == Outcome::declined) co_return std::nullopt;
            if (owner->outcome == Outcome::unavailable) co_return AccessConfirmation::unavailableFor(current, proposed);
        }
        owner->store(change);
        MainTask<void> applying = owner->box_.apply(owner->settings_.value().externalAccess, owner->store_);
        co_await std::move(applying);
        co_return std::nullopt;
    }

    StoredSettings& settings_;
    AccessBox& box_;
    AccessBox::Store store_;
};

}  // namespace morrowlake::testing

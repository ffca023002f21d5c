#include "App/Model/AppModel.hpp"

#include <QPointer>

#include <algorithm>
#include <exception>

#include "App/Shell/ServiceThreads.hpp"
#include "Core/Database/Database.hpp"
#include "Core/Encryption/DatabaseKeyError.hpp"
#include "Core/Presentation/DatabaseWording.hpp"
#include "Core/Settings/AccessConsentStore.hpp"

namespace morrowlake {

namespace {

struct OpenedKeyed {
    StartupServices::OpenedDatabase opened;
    bool keptInFile = false;
};

}  // namespace

MainTask<std::shared_ptr<Database>> AppModel::openEncryptedDatabase() {
    std::vector<std::filesystem::path> helpers = services_.trustedHelpers();
    // The slow part (keyring, in-place encryption, backup, migrations) gets copies only.
    // The file once the person chose it; after its first start the folder's store finds it there.
    auto open = [paths = paths_, helpers = std::move(helpers), keyStore = services_.keyStore,
                 keyFile = keyFileChosen_ ? services_.keyFile : nullptr, keptInFile = services_.keptInFile,
                 openDatabase = services_.openDatabase, now = clock_->now()] {
        std::unique_ptr<DatabaseKeyStoring> store = keyFile ? keyFile(paths) : keyStore(paths, helpers);
        OpenedKeyed opened{openDatabase(paths, *store, now), keptInFile(paths)};
        return opened;
    };
    std::exception_ptr failure;
    bool keyringLocked = false;
    OpenedKeyed keyed;
    try {
        keyed = co_await offMainThread(threads().blocking(), std::move(open));
    } catch (const DatabaseKeyError& error) {
        keyringLocked = error.kind() == DatabaseKeyError::Kind::keychainLocked;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (keyringLocked) retryBootstrapWhenUnlocked();
        std::rethrow_exception(failure);
    }
    StartupServices::OpenedDatabase& opened = keyed.opened;
    keyKeptInFile_ = keyed.keptInFile;
    if (opened.setAside) {
        setSetupNotice(DatabaseWording::setAsideNotice(opened.setAside->filename().string(), opened.setAsideAsDamaged));
    }
    co_return opened.database;
}

void AppModel::retryBootstrapWhenUnlocked() {
    auto box = std::make_shared<ObserverBox>();
    std::weak_ptr<ObserverBox> weakBox = box;
    QPointer<AppModel> model(this);
    unlockWaits_.push_back(box);
    // Fires once: the first unlock takes the token out of the box and ends the wait.
    box->token = services_.watchUnlock([weakBox, model] {
        std::shared_ptr<ObserverBox> armed = weakBox.lock();
        if (!armed || !armed->token || !model) return;
        std::shared_ptr<void> token = std::move(armed->token);
        auto& waits = model->unlockWaits_;
        waits.erase(std::remove(waits.begin(), waits.end(), armed), waits.end());
        // This runs on the main thread, not inside the watcher's own call, so the token (and
        // the watcher with it) may go here.
        token.reset();
        MainTask<void>::startDetached(model->retryBootstrap());
    });
}

MainTask<void> AppModel::storeConsent(ExternalAccessSettings consent) {
    if (!database_) co_return;
    auto save = [writer = database_->writer(), consent, now = clock_->now()] {
        AccessConsentStore(writer).save(consent, now);
    };
    std::exception_ptr failure;
    try {
        co_await offMainThread(threads().blocking(), std::move(save));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setSettingsError(DatabaseWording::consentNotSaved);
        log.failure("Could not store the access consent: %{private}s", failure);
    }
}

}  // namespace morrowlake

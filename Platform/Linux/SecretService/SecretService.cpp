#include "Platform/Linux/SecretService/SecretService.hpp"

#include <libsecret/secret.h>

#include <atomic>
#include <memory>
#include <string>

namespace morrowlake::platform::secretservice {
namespace {

std::atomic<bool> promptsAllowedFlag{true};

// Matched on the attributes only, so items written by other tools with these attributes count too.
const SecretSchema* schema() {
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = "com.morrowlake.app.Password";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &value;
}

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;
using CollectionPtr = std::unique_ptr<SecretCollection, ObjectUnref>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// Takes ownership of the error.
Status failure(GError* error) {
    Status status = Status::failure(error->code, error->message ? error->message : "");
    g_error_free(error);
    return status;
}

Status noDefaultKeyring(std::string reason) {
    return Status::failure(noDefaultKeyringCode, "There is no default keyring: " + reason);
}

Status lockedStatus() {
    return Status::failure(lockedWithoutPromptsCode,
                           "The login keyring is locked and cannot be unlocked without a prompt.");
}

AttributesPtr attributes(const std::string& service, const std::string& account) {
    // The table borrows the strings; they outlive every call below.
    AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
    return table;
}

Status connect(ServicePtr& out) {
    GError* error = nullptr;
    // A connection of its own each time: the shared one caches items' lock state, which goes
    // stale when the keyring is locked behind our back.
    SecretService* service =
        secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error != nullptr) {
        if (service != nullptr) g_object_unref(service);
        // No session bus, or no keyring daemon on it (nor one the bus can start).
        bool absent = error->domain == G_IO_ERROR ||
                      (error->domain == G_DBUS_ERROR &&
                       (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
                        error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED || error->code == G_DBUS_ERROR_SPAWN_FAILED ||
                        error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED || error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
                        error->code == G_DBUS_ERROR_SPAWN_SERVICE_INVALID || error->code == G_DBUS_ERROR_SPAWN_FILE_INVALID));
        Status status = failure(error);
        if (absent) status.code = noSecretServiceCode;
        return status;
    }
    if (service == nullptr) return Status::failure(noSecretServiceCode, "The Secret Service is not available.");
    out.reset(service);
    return Status::success();
}

SecretSearchFlags searchFlags(bool all, bool loadSecrets) {
    int flags = SECRET_SEARCH_NONE;
    if (all) flags |= SECRET_SEARCH_ALL;
    if (loadSecrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
    if (promptsAllowed()) flags |= SECRET_SEARCH_UNLOCK;
    return static_cast<SecretSearchFlags>(flags);
}

Status search(SecretService* service, GHashTable* attrs, bool all, bool loadSecrets, ItemListPtr& out) {
    GError* error = nullptr;
    GList* items = secret_service_search_sync(service, schema(), attrs, searchFlags(all, loadSecrets), nullptr, &error);
    if (error != nullptr) {
        g_list_free_full(items, g_object_unref);
        return failure(error);
    }
    out.reset(items);
    return Status::success();
}

// A search with unlocking leaves an item locked only when the prompt was refused.
Status requireUnlocked(SecretItem* item) {
    if (!secret_item_get_locked(item)) return Status::success();
    if (!promptsAllowed()) return lockedStatus();
    return Status::failure(unlockDismissedCode, "The login keyring was not unlocked.");
}

ValuePtr makeValue(const std::vector<uint8_t>& secret) {
    return ValuePtr(secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                     static_cast<gssize>(secret.size()), "application/octet-stream"));
}

}  // namespace

bool available() {
    ServicePtr connection;
    return connect(connection).ok;
}

void setPromptsAllowed(bool allowed) { promptsAllowedFlag.store(allowed); }
bool promptsAllowed() { return promptsAllowedFlag.load(); }

Status lookup(const std::string& service, const std::string& account, std::optional<std::vector<uint8_t>>& secret) {
    secret.reset();
    ServicePtr connection;
    if (Status status = connect(connection); !status.ok) return status;
    AttributesPtr attrs = attributes(service, account);
    ItemListPtr items;
    if (Status status = search(connection.get(), attrs.get(), false, true, items); !status.ok) return status;
    if (!items) return Status::success();

    auto* item = static_cast<SecretItem*>(items.get()->data);
    if (Status status = requireUnlocked(item); !status.ok) return status;
    ValuePtr value(secret_item_get_secret(item));
    if (!value) {
        GError* error = nullptr;
        if (!secret_item_load_secret_sync(item, nullptr, &error) && error != nullptr) return failure(error);
        value.reset(secret_item_get_secret(item));
    }
    if (!value) return Status::success();  // an item without a readable secret counts as none
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    secret.emplace(reinterpret_cast<const uint8_t*>(bytes), reinterpret_cast<const uint8_t*>(bytes) + length);
    return Status::success();
}

Status store(const std::string& service, const std::string& account, const std::string& label,
             const std::vector<uint8_t>& secret) {
    ServicePtr connection;
    if (Status status = connect(connection); !status.ok) return status;
    AttributesPtr attrs = attributes(service, account);
    ValuePtr value = makeValue(secret);

    ItemListPtr items;
    if (Status status = search(connection.get(), attrs.get(), false, false, items); !status.ok) return status;
    GError* error = nullptr;
    if (items) {
        auto* item = static_cast<SecretItem*>(items.get()->data);
        if (Status status = requireUnlocked(item); !status.ok) return status;
        if (!secret_item_set_secret_sync(item, value.get(), nullptr, &error)) {
            return error ? failure(error) : Status::failure(0, "The keyring item could not be updated.");
        }
        return Status::success();
    }

    // The service refuses to add to a locked keyring or to a missing one; a new account's session
    // may have no keyring behind "default" at all, so one is created, which shows the desktop's
    // prompt for its password.
    CollectionPtr collection(secret_collection_for_alias_sync(connection.get(), SECRET_COLLECTION_DEFAULT,
                                                              SECRET_COLLECTION_NONE, nullptr, &error));
    if (error != nullptr) {
        // Some services name a default they do not have.
        g_clear_error(&error);
        collection.reset();
    }
    if (!collection) {
        if (!promptsAllowed()) return noDefaultKeyring("it cannot be created without a prompt.");
        collection.reset(secret_collection_create_sync(connection.get(), "Login", SECRET_COLLECTION_DEFAULT,
                                                       SECRET_COLLECTION_CREATE_NONE, nullptr, &error));
        if (error != nullptr) {
            std::string reason = error->message ? error->message : "";
            g_error_free(error);
            return noDefaultKeyring("creating one failed (" + reason + ").");
        }
        if (!collection) return noDefaultKeyring("the prompt to create one was dismissed.");
    }
    if (!promptsAllowed() && secret_collection_get_locked(collection.get())) return lockedStatus();
    if (secret_collection_get_locked(collection.get())) {
        GList one = {collection.get(), nullptr, nullptr};
        secret_service_unlock_sync(connection.get(), &one, nullptr, nullptr, &error);
        if (error != nullptr) return failure(error);
        if (secret_collection_get_locked(collection.get())) {
            return Status::failure(unlockDismissedCode, "The login keyring was not unlocked.");
        }
    }
    const char* path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get()));
    if (!secret_service_store_sync(connection.get(), schema(), attrs.get(), path, label.c_str(), value.get(), nullptr,
                                   &error)) {
        return error ? failure(error) : Status::failure(0, "The keyring item could not be added.");
    }
    return Status::success();
}

Status remove(const std::string& service, const std::string& account, bool& removed) {
    removed = false;
    ServicePtr connection;
    if (Status status = connect(connection); !status.ok) return status;
    AttributesPtr attrs = attributes(service, account);
    ItemListPtr items;
    if (Status status = search(connection.get(), attrs.get(), true, false, items); !status.ok) return status;
    for (GList* node = items.get(); node != nullptr; node = node->next) {
        auto* item = static_cast<SecretItem*>(node->data);
        if (Status status = requireUnlocked(item); !status.ok) return status;
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &error)) {
            return error ? failure(error) : Status::failure(0, "The keyring item could not be deleted.");
        }
        removed = true;
    }
    return Status::success();
}

}  // namespace morrowlake::platform::secretservice

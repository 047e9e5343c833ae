#include "platform/credentials/secret_service_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <string_view>
#include <utility>

namespace quillbay::platform::credentials {
namespace {

// The generic schema that secret-tool and other programs understand too,
// matched by its attributes alone, so that an entry written by secret-tool
// counts too.
SecretSchema generic_schema() {
  SecretSchema schema{};
  schema.name = "org.freedesktop.Secret.Generic";
  schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
  schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

const SecretSchema schema = generic_schema();

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// Owns the GError a GLib call may set.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() { g_clear_error(&error_); }
  GError** out() {
    g_clear_error(&error_);
    return &error_;
  }
  const GError* get() const { return error_; }

 private:
  GError* error_ = nullptr;
};

// GLib's messages may quote the bus address (a home path) or the peer's
// words: describe a failure by its domain, code and D-Bus error name only.
CredentialError store_error(std::string_view operation, const GError* error) {
  std::string text = "CredentialError { operation: " + std::string(operation);
  if (error) {
    text += ", domain: ";
    text += g_quark_to_string(error->domain);
    text += ", code: " + std::to_string(error->code);
    if (g_dbus_error_is_remote_error(error)) {
      gchar* name = g_dbus_error_get_remote_error(error);
      if (name) {
        text += ", name: ";
        text += name;
        g_free(name);
      }
    }
  } else {
    text += ", cause: unknown";
  }
  return CredentialError(text + " }");
}

CredentialError store_error(std::string_view operation, std::string_view cause) {
  return CredentialError("CredentialError { operation: " + std::string(operation) +
                         ", cause: " + std::string(cause) + " }");
}

// A private main context for the time of one operation, so that the proxy's
// signals never land on the GUI thread's loop.
class PrivateContext {
 public:
  PrivateContext() : context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_);
  }
  PrivateContext(const PrivateContext&) = delete;
  PrivateContext& operator=(const PrivateContext&) = delete;
  ~PrivateContext() {
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

 private:
  GMainContext* context_;
};

// A proxy of the Secret Service of its own for one operation, on the
// session bus: it finds a keyring that was started after us, and no cached
// proxy outlives a keyring that went away.
class ServiceSession {
 public:
  explicit ServiceSession(std::string_view operation) {
    ErrorSlot error;
    service_.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE,
                                            nullptr, error.out()));
    if (!service_) throw store_error(operation, error.get());
  }

  SecretService* service() const { return service_.get(); }

 private:
  std::unique_ptr<SecretService, GObjectUnref> service_;
};

std::unique_ptr<GHashTable, HashTableUnref> attributes_of(const CredentialEntry& entry) {
  std::unique_ptr<GHashTable, HashTableUnref> table(g_hash_table_new(g_str_hash, g_str_equal));
  // The table borrows the texts: the entry outlives every call.
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(entry.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("username"),
                      const_cast<char*>(entry.user.c_str()));
  return table;
}

}  // namespace

SecretServiceStore::SecretServiceStore(CredentialEntry entry) : entry_(std::move(entry)) {}

std::optional<std::string> SecretServiceStore::read() {
  constexpr std::string_view operation = "read";
  PrivateContext context;
  ServiceSession session(operation);
  ErrorSlot error;
  std::unique_ptr<SecretValue, SecretValueUnref> value(secret_service_lookup_sync(
      session.service(), &schema, attributes_of(entry_).get(), nullptr, error.out()));
  if (error.get()) throw store_error(operation, error.get());
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  if (!g_utf8_validate(bytes, static_cast<gssize>(length), nullptr)) {
    throw store_error(operation, "the stored secret is not UTF-8 text");
  }
  return std::string(bytes, length);
}

void SecretServiceStore::write(std::string_view secret) {
  constexpr std::string_view operation = "write";
  PrivateContext context;
  ServiceSession session(operation);
  std::unique_ptr<SecretValue, SecretValueUnref> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  ErrorSlot error;
  const gboolean stored = secret_service_store_sync(
      session.service(), &schema, attributes_of(entry_).get(), SECRET_COLLECTION_DEFAULT,
      entry_.label.c_str(), value.get(), nullptr, error.out());
  if (!stored) throw store_error(operation, error.get());
}

void SecretServiceStore::remove() {
  constexpr std::string_view operation = "remove";
  PrivateContext context;
  ServiceSession session(operation);
  ErrorSlot error;
  // FALSE without an error: there was nothing to remove.
  secret_service_clear_sync(session.service(), &schema, attributes_of(entry_).get(), nullptr,
                            error.out());
  if (error.get()) throw store_error(operation, error.get());
}

std::shared_ptr<CredentialStore> secret_service_stores(CredentialEntry entry) {
  return std::make_shared<SecretServiceStore>(std::move(entry));
}

}  // namespace quillbay::platform::credentials

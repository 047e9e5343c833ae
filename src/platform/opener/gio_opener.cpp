/*
 * Opens URLs and files with the default application and shows items in the file manager. URLs go
 * to launcher_ as they come and paths as file URIs, while reveal first asks the file manager over
 * D-Bus and turns to launcher_ for the containing folders only when show_items returns false. A
 * failed D-Bus call is logged and leads to that fallback, but a path that cannot become a URI
 * throws.
 */
#include "platform/opener/gio_opener.h"

#include <gio/gio.h>

#include <set>

#include "log/log.h"

namespace quillbay::platform::opener {
namespace {

constexpr const char* log_target = "quillbay::platform";
constexpr const char* file_manager_name = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";
// Long enough for a file manager that D-Bus has to start first.
constexpr int file_manager_timeout_ms = 10000;

// GLib's own error texts may quote the URI or path: only the error's kind
// leaves this file.
std::string describe(const GError* error) {
  if (!error) return "unknown error";
  return std::string(g_quark_to_string(error->domain)) + " " + std::to_string(error->code);
}

// g_clear_error accepts a pointer to null, so the holder serves calls that succeed as well as
// those that fail.
struct ErrorHolder {
  GError* error = nullptr;
  ~ErrorHolder() { g_clear_error(&error); }
};

// Without an address this gives GIO's shared session connection, otherwise a new one; either way
// the caller owns a reference and must drop it. The message bus flag makes GIO register the new
// connection with the bus, which calls to a named service need.
GDBusConnection* connect_bus(const std::optional<std::string>& address, GError** error) {
  if (!address) return g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error);
  return g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error);
}

}  // namespace

void launch_default_for_uri(const std::string& uri) {
  ErrorHolder failure;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &failure.error)) {
    throw OpenerError("no application could open the item (" + describe(failure.error) + ")");
  }
}

std::string file_uri(const std::filesystem::path& path) {
  ErrorHolder failure;
  char* uri = g_filename_to_uri(path.c_str(), nullptr, &failure.error);
  if (!uri)
    throw OpenerError("the path cannot be written as a URI (" + describe(failure.error) + ")");
  std::string text = uri;
  g_free(uri);
  return text;
}

GioOpener::GioOpener(Launcher launcher, std::optional<std::string> bus_address)
    : launcher_(std::move(launcher)), bus_address_(std::move(bus_address)) {}

void GioOpener::open_url(const std::string& url) { launcher_(url); }

void GioOpener::open_file(const std::filesystem::path& file) { launcher_(file_uri(file)); }

void GioOpener::reveal(const std::vector<std::filesystem::path>& items) {
  // All URIs are made before the first request, so one bad path throws before anything is shown.
  std::vector<std::string> uris;
  uris.reserve(items.size());
  for (const auto& item : items) uris.push_back(file_uri(item));
  if (show_items(uris)) return;
  // No file manager took the items: open each containing folder once.
  std::set<std::filesystem::path> folders;
  for (const auto& item : items) folders.insert(item.parent_path());
  for (const auto& folder : folders) launcher_(file_uri(folder));
}

bool GioOpener::show_items(const std::vector<std::string>& uris) const {
  ErrorHolder failure;
  GDBusConnection* bus = connect_bus(bus_address_, &failure.error);
  if (!bus) {
    log::warn(log_target, "no session bus for the file manager (" + describe(failure.error) + ")");
    return false;
  }
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& uri : uris) g_variant_builder_add(&list, "s", uri.c_str());
  // The call takes over the floating parameters, and with them the builder's contents, so neither
  // is freed here. It blocks until a reply, an error or the timeout.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, file_manager_name, file_manager_path, file_manager_name, "ShowItems",
      g_variant_new("(ass)", &list, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, file_manager_timeout_ms,
      nullptr, &failure.error);
  g_object_unref(bus);
  if (!reply) {
    log::info(log_target, "the file manager did not show the items (" + describe(failure.error) +
                              "); opening the folder instead");
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace quillbay::platform::opener

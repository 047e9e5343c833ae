#include "lib/configuration.h"

#include "lib/build_info.h"
#include "net/url.h"

namespace quillbay::lib {

const std::string_view version = build::version;

namespace {

// The plugin commands the page may call; every other one is refused. Only
// the plugins that run() registers answer: a permitted command of any other
// plugin (image, menu, tray, ...) is still refused as not found, and a
// registered plugin answers only the commands it implements.
// NOLINTNEXTLINE(readability-function-size): one table, no logic to split.
std::map<std::string, std::set<std::string>> page_permissions() {
  return {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
        "app_version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "theme",
        "title"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}},
      {"fs",
       {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next"}},
      {"log", {"log"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission",
        "show"}},
      {"opener", {"open_path", "open_url", "reveal_item_in_dir"}},
      {"sql", {"execute", "select"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
  };
}

}  // namespace

std::string content_security_policy(const Settings& settings) {
  return "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' " +
         net::origin_of(settings.abaninja_web_base) + " " +
         net::origin_of(settings.abaninja_api_base) + " " +
         net::origin_of(settings.swidoc_web_base) +
         "; font-src 'self'; connect-src 'self' ipc://localhost http://ipc.localhost";
}

// Fields not set here keep the defaults of AppConfig.
shell::AppConfig app_config(const Settings& settings) {
  shell::AppConfig config;
  config.product_name = product_name;
  config.version = version;
  config.identifier = identifier;
  config.window.title = product_name;
  config.content_security_policy = content_security_policy(settings);
  config.permissions = page_permissions();
  return config;
}

}  // namespace quillbay::lib

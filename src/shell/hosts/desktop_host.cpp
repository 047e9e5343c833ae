/*
 * Shows the page in a GTK window with a WebKitGTK view and carries traffic both ways. Page files
 * are served through a URI scheme of our own, calls arrive as script messages and go to
 * App::receive, and events are sent by evaluating a script in the view. WebKit's callbacks are
 * static functions that get the host as a raw pointer and work through app_, so create must run
 * before anything is loaded. Window and view are touched on the GUI thread; answers from task
 * threads get there through post_to_main.
 */
#include "shell/hosts/desktop_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <stdexcept>

#include "log/log.h"
#include "platform/credentials/secret_service_store.h"
#include "platform/dialogs/gtk_dialogs.h"
#include "platform/notify/libnotify_notifier.h"
#include "platform/opener/gio_opener.h"
#include "shell/assets.h"
#include "shell/hosts/webview_input.h"
#include "shell/main_queue.h"

namespace quillbay::shell {
namespace {

// The page posts to window.webkit.messageHandlers under this name. The signal detail in create
// repeats it and must change with it, or calls find no receiver.
constexpr const char* message_handler = "quillbay";
constexpr const char* unhandled_call = "the call could not be handled";

// WebKit does not take over the error, so it is freed here after the request is finished.
void fail_request(WebKitURISchemeRequest* request, const char* why) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The product's icon, from the page's files; a window without it still works.
void set_window_icon(GtkWindow* window) {
  std::optional<ServedFile> file;
  try {
    file = serve_asset("/icons/128x128.png");
  } catch (const std::exception&) {
    return;
  }
  if (!file) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  const bool written = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(file->body.data()), file->body.size(), nullptr);
  // The loader is closed even after a failed write, as GdkPixbuf expects that before the last
  // reference goes. The pixbuf belongs to the loader; the window takes a reference of its own, so
  // the loader can be released right after.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* icon = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (icon) gtk_window_set_icon(window, icon);
  g_object_unref(loader);
}

class DesktopHost : public Host {
 public:
  explicit DesktopHost(bool automation) : automation_(automation) {}
  ~DesktopHost() override { destroy(); }

  PlatformLayers platform(const AppConfig& config) override {
    // The window does not exist yet when this runs, so the dialogs get a function that looks it up
    // at the time of use; it gives null before create and after the window is gone.
    return {std::make_shared<platform::dialogs::GtkDialogs>(
                [this] { return window_ ? GTK_WINDOW(window_) : nullptr; }, post_to_main),
            std::make_shared<platform::notify::LibnotifyNotifier>(config.product_name),
            std::make_shared<platform::opener::GioOpener>(),
            platform::credentials::secret_service_stores};
  }

  void create(App& app) override {
    app_ = &app;
    // Unlike gtk_init, this returns on failure instead of ending the process, so the exception
    // reaches Builder::run, which reports it and exits with code 1.
    if (!gtk_init_check(nullptr, nullptr)) {
      throw std::runtime_error("the window cannot be created: no display");
    }
    const std::string data_dir = (app.paths().data_dir / "webview").string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", data_dir.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    const std::string scheme(page_scheme);
    // Registered before the view exists, so that the first load already finds the scheme served.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &DesktopHost::serve, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure lets WebKit treat the pages like https ones, without mixed content limits or missing
    // web features; CORS-enabled allows cross-origin requests to the scheme.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    if (automation_) {
      webkit_web_context_set_automation_allowed(context, TRUE);
      g_signal_connect(context, "automation-started", G_CALLBACK(&DesktopHost::on_automation),
                       this);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Connected before the handler is registered, so no message can arrive while nobody listens.
    g_signal_connect(content, "script-message-with-reply-received::quillbay",
                     G_CALLBACK(&DesktopHost::on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, message_handler,
                                                                           nullptr);
    // The context, the content manager and the automation flag can be set at construction only,
    // hence g_object_new with properties. The view keeps its own references to the first two, and
    // ours are dropped below.
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                     "is-controlled-by-automation", static_cast<gboolean>(automation_), nullptr));
    g_object_unref(context);
    g_object_unref(content);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&DesktopHost::on_decide_policy), nullptr);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&DesktopHost::on_load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(&DesktopHost::on_load_failed), this);

    const WindowConfig& config = app.config().window;
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, config.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
    GdkGeometry limits{};
    limits.min_width = config.min_width;
    limits.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window_), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), config.decorations);
    set_window_icon(GTK_WINDOW(window_));
    // The container takes over the view's floating reference: from here on the view lives and dies
    // with the window, and view_ is just a borrowed pointer.
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&DesktopHost::on_destroy), this);
    gtk_widget_show_all(window_);
  }

  void load_page(App& app) override {
    webkit_web_view_load_uri(view_, (std::string(page_origin) + app.config().window.url).c_str());
  }

  void deliver_event(const std::string& event, const Outgoing& payload) override {
    // App::emit queues events, so one may still arrive after the window was closed; it is dropped.
    if (!view_) return;
    // The script reads like window.__QUILLBAY__.emit("saved",{"id":3}), and the guard in front
    // drops the event while the page has not set up its receiver. Dumping the name as JSON quotes
    // and escapes it. Invalid UTF-8 in the payload is replaced, where the default would throw.
    const std::string script =
        "window.__QUILLBAY__&&window.__QUILLBAY__.emit(" + nlohmann::json(event).dump() + "," +
        payload.dump(-1, ' ', false, Outgoing::error_handler_t::replace) + ")";
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }

  // The members are cleared before the widget is destroyed, so that on_destroy, which runs inside
  // that call, sees no window and does not ask for an exit. It also makes the destructor's second
  // call do nothing.
  void destroy() override {
    if (window_) {
      GtkWidget* window = window_;
      window_ = nullptr;
      view_ = nullptr;
      gtk_widget_destroy(window);
    }
  }

 private:
  // Exceptions must not pass through WebKit's C frames, so each failure, a damaged file included,
  // ends as a failed request.
  static void serve(WebKitURISchemeRequest* request, gpointer self_pointer) {
    auto* self = static_cast<DesktopHost*>(self_pointer);
    try {
      const char* path = webkit_uri_scheme_request_get_path(request);
      const auto file = serve_asset(path ? path : "/");
      if (!file) return fail_request(request, "not found");
      // g_bytes_new copies the body, so WebKit may go on reading the stream after `file` is gone.
      auto* bytes = g_bytes_new(file->body.data(), file->body.size());
      GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
      WebKitURISchemeResponse* response =
          webkit_uri_scheme_response_new(stream, static_cast<gint64>(file->body.size()));
      webkit_uri_scheme_response_set_content_type(response, file->mime_type.c_str());
      SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      if (file->is_html) {
        // The policy applies to documents, so it goes out with HTML alone, which includes the
        // index page answered for a route.
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    self->app_->config().content_security_policy.c_str());
      }
      webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
      webkit_uri_scheme_request_finish_with_response(request, response);
      g_object_unref(response);
      g_object_unref(stream);
      g_bytes_unref(bytes);
    } catch (...) {
      fail_request(request, "the page file could not be read");
    }
  }

  // Only the application's own pages may run inside the window.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    // FALSE leaves the decision to WebKit, which lets it proceed; TRUE says it was made here.
    // Response decisions pass through, and a new window is refused even for a page of our own.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_page(uri_of(decision))) {
      return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // The text is borrowed from the request inside the decision: use it before the decision is
  // released. Null when there is no action or request.
  static const char* uri_of(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    return request ? webkit_uri_request_get_uri(request) : nullptr;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_pointer) {
    auto* self = static_cast<DesktopHost*>(self_pointer);
    // WebKit reports a load as finished after a failure too. The flag set by on_load_failed keeps
    // such a load from being logged as loaded, and each new load clears it.
    if (event == WEBKIT_LOAD_STARTED) self->load_failed_ = false;
    if (event == WEBKIT_LOAD_FINISHED && !self->load_failed_) {
      try {
        log::info("quillbay::shell", "page loaded");
      } catch (...) {
      }
    }
  }

  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                 gpointer self_pointer) {
    static_cast<DesktopHost*>(self_pointer)->load_failed_ = true;
    try {
      log::error("quillbay::shell", std::string("the page failed to load: ") +
                                        (error && error->message ? error->message : "no reason"));
    } catch (...) {
    }
    // FALSE lets WebKit go on to show its own error page.
    return FALSE;
  }

  // The answer to one posted message: given on the GUI thread, as the reply
  // object is not thread-safe, and once, since the answer releases it.
  static Reply page_reply(WebKitScriptMessageReply* reply, JSCValue* message) {
    // Reply is copied freely, so the flag is shared by all copies. The references taken next keep
    // the reply object and its script context alive until the answer is given, which may be long
    // after on_message has returned.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
    return [reply, context, answered](bool ok, Answer answer) {
      if (answered->load()) return;
      // Marked answered only once the text is made: a reply that finds no
      // memory for a large answer is followed by a short refusal.
      std::string text = reply_text(ok, std::move(answer));
      // The check above merely saves work; this exchange decides. Of two threads answering at
      // once, one sees false and posts, and the other leaves, so the references are released once.
      if (answered->exchange(true)) return;
      post_to_main([reply, context, text = std::move(text)] {
        JSCValue* result = jsc_value_new_string(context, text.c_str());
        webkit_script_message_reply_return_value(reply, result);
        g_object_unref(result);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
      });
    };
  }

  // Returns TRUE on every path, which tells WebKit that the reply is being taken care of here, at
  // once or later.
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self_pointer) {
    Reply answer;
    try {
      answer = page_reply(reply, message);
    } catch (...) {
      // Without a Reply there is nothing for refuse_call to use, so WebKit is told directly and
      // the page's promise is rejected.
      webkit_script_message_reply_return_error_message(reply, unhandled_call);
      return TRUE;
    }
    try {
      // App::receive does not throw; the handlers below are for script_message_text, which runs
      // before it and may refuse the message.
      static_cast<DesktopHost*>(self_pointer)->app_->receive(script_message_text(message), answer);
    } catch (const Refusal& refusal) {
      refuse_call(answer, refusal.what());
    } catch (...) {
      refuse_call(answer, unhandled_call);
    }
    return TRUE;
  }

  // A driver's session drives the application's own window, never a second one.
  static void on_automation(WebKitWebContext*, WebKitAutomationSession* session,
                            gpointer self_pointer) {
    g_signal_connect(session, "create-web-view", G_CALLBACK(&DesktopHost::automated_view),
                     self_pointer);
  }

  // The view was created with is-controlled-by-automation set, which WebKit requires of a view
  // handed to a session.
  static WebKitWebView* automated_view(WebKitAutomationSession*, gpointer self_pointer) {
    return static_cast<DesktopHost*>(self_pointer)->view_;
  }

  // Runs for both ways a window ends. If window_ is still set, the user or the system closed it
  // and the loop must be asked to end; if destroy() cleared it, the exit is already under way.
  static void on_destroy(GtkWidget*, gpointer self_pointer) {
    auto* self = static_cast<DesktopHost*>(self_pointer);
    // The last window closed: the application ends.
    if (self->window_) {
      self->window_ = nullptr;
      self->view_ = nullptr;
      try {
        self->app_->request_exit(0);
      } catch (...) {
      }
    }
  }

  // Fixed for the host's life, as the view's matching property cannot change after construction.
  const bool automation_;
  App* app_ = nullptr;
  // window_ and view_ are cleared together, by destroy() or on_destroy, whichever comes first; a
  // null here means there is nothing left to show or send to.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool load_failed_ = false;
};

}  // namespace

// Needs no display yet: GTK is initialised and the window made in create.
std::unique_ptr<Host> make_desktop_host(bool automation) {
  return std::make_unique<DesktopHost>(automation);
}

}  // namespace quillbay::shell

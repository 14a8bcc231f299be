/*
 * Builds and runs the launcher's single window. build opens the display and creates an ephemeral
 * web context with the page scheme. It also makes a content manager carrying the page API script
 * and the call channel, and run then creates the window and view and enters the GTK loop. One
 * State is the user data for every signal and for the channel, so it must outlive the window. Page
 * calls arrive in on_page_call, which answers open and window calls itself and passes commands to
 * the handler; events go back to the page as scripts run in the view.
 */
#include "platform/shell_app.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

#include "platform/shell_event_sink.hpp"
#include "platform/shell_fatal.hpp"
#include "platform/shell_page_api.hpp"
#include "platform/shell_page_channel.hpp"
#include "platform/shell_scheme.hpp"
#include "platform/shell_window_control.hpp"

namespace tidewell::shell {

struct ShellApp::State {
  ShellSettings settings;
  CommandHandler handler;
  // Null until build and create_window fill them; the window's destroy handler sets view and
  // window back to null.
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  WindowControl window_control;
  // Captures this, so the sink is tied to this State and must not outlive it.
  PageEventSink events{[this](const std::string& script) { run_on_page(script); }};

  void run_on_page(const std::string& script) const {
    // Scripts for a view not yet created, or already destroyed, are dropped.
    if (view == nullptr) return;
    const std::string source_uri = std::string(page_origin) + "/__native.js";
    // No cancellable or callback is passed, so the script's result and any error it raises are
    // discarded.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        source_uri.c_str(), nullptr, nullptr, nullptr);
  }
};

namespace {

using State = ShellApp::State;

// Requiring the slash after the origin stops a longer host that merely starts with the origin text
// from matching.
bool is_page_uri(const char* uri) {
  const std::string prefix = std::string(page_origin) + "/";
  return uri != nullptr && std::strncmp(uri, prefix.c_str(), prefix.size()) == 0;
}

// ---------------------------------------------------------------- page calls

void on_page_call(PageCall call, gpointer data) {
  auto& state = *static_cast<State*>(data);
  // A call counts only while the view shows a page URI; any other document is refused before the
  // kind is looked at.
  if (state.view == nullptr || !is_page_uri(webkit_web_view_get_uri(state.view))) {
    call.reply->reject(quoted_json("the page may not call the launcher"));
    return;
  }
  if (call.kind == PageCall::Kind::Open) {
    // With no open_link setting every open call is rejected.
    auto opened = state.settings.open_link ? state.settings.open_link(call.name)
                                           : std::unexpected("opening links is not allowed");
    if (opened) {
      call.reply->resolve("null");
    } else {
      call.reply->reject(quoted_json(opened.error()));
    }
    return;
  }
  if (call.kind == PageCall::Kind::Window) {
    const auto& allowed = state.settings.window_operation_allowed;
    // The operation must pass the allow-check and also be run by the window control; without an
    // allow-check every operation is rejected.
    if (allowed && allowed(call.name) && state.window_control.run(call.name)) {
      call.reply->resolve("null");
    } else {
      call.reply->reject(quoted_json("window." + call.name + " not allowed"));
    }
    return;
  }
  // The pointer is copied first because the handler receives call.reply by move; the copy still
  // lets an unknown command be rejected.
  auto reply = call.reply;
  if (!state.handler(call.name, call.args_json, std::move(call.reply))) {
    reply->reject(quoted_json("Command " + call.name + " not found"));
  }
}

// Only the embedded page is shown: the view never leaves it and opens no
// other window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // FALSE keeps WebKit's default for responses and for navigations within the page; any other
  // decision, new-window requests included, is ignored.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (is_page_uri(webkit_uri_request_get_uri(request))) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// ---------------------------------------------------------------- set-up

WebKitUserContentManager* make_content_manager(State& state) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The script goes only into top frames whose URI matches the page origin.
  const std::string allowed = std::string(page_origin) + "/*";
  const char* const allow_list[] = {allowed.c_str(), nullptr};
  const std::string source(page_api_script());
  // Injected at document start, so window.launcher exists before any page script runs.
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // &state must stay valid as long as the manager can deliver messages.
  connect_page_channel(content, on_page_call, &state);
  return content;
}

WebKitSettings* make_view_settings() {
  // Developer tools, script-opened windows and swipe navigation are off, and rendering never uses
  // hardware acceleration.
  return webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, "hardware-acceleration-policy",
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
}

// An icon that does not decode leaves the window with the default one.
void set_icon(GtkWindow* window, std::string_view png) {
  if (png.empty()) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  // Both the write and the close must succeed before the pixbuf is read; after a failed write the
  // loader is still closed before it is released.
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(window, pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

std::expected<void, std::string> create_window(State& state) {
  const WindowSettings& settings = state.settings.window;
  // Checked before any widget exists, so a bad setting returns with nothing to tear down.
  if (settings.width <= 0 || settings.height <= 0) return std::unexpected("the window has no size");
  // The start page must be one that page_files serves, so the first load cannot be a missing file.
  if (!state.settings.page_files(settings.start_path)) {
    return std::unexpected("the start page " + settings.start_path + " is not among the page files");
  }

  WebKitSettings* view_settings = make_view_settings();
  state.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", state.context, "user-content-manager",
                                            state.content, "settings", view_settings, nullptr));
  // The view holds its own reference to the settings, so the local one is dropped.
  g_object_unref(view_settings);
  gtk_widget_set_size_request(GTK_WIDGET(state.view), settings.width, settings.height);
  g_signal_connect(state.view, "decide-policy", G_CALLBACK(on_decide_policy), &state);

  state.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(state.window, settings.title.c_str());
  gtk_window_set_decorated(state.window, settings.decorated ? TRUE : FALSE);
  gtk_window_set_resizable(state.window, settings.resizable ? TRUE : FALSE);
  if (settings.centred) gtk_window_set_position(state.window, GTK_WIN_POS_CENTER);
  set_icon(state.window, settings.icon_png);
  gtk_container_add(GTK_CONTAINER(state.window), GTK_WIDGET(state.view));
  // The window control receives the window and the view, so window operations from the page act on
  // them.
  state.window_control.attach(state.window, GTK_WIDGET(state.view));
  // On destroy the control is detached and both pointers are cleared before the loop is told to
  // quit, so later events and calls find no view.
  g_signal_connect(state.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto& closed = *static_cast<State*>(data);
                     closed.window_control.detach();
                     closed.view = nullptr;
                     closed.window = nullptr;
                     gtk_main_quit();
                   }),
                   &state);

  // start_path is joined to the origin as it is; only a path beginning with "/" gives a URI that
  // is_page_uri accepts.
  const std::string start_uri = std::string(page_origin) + settings.start_path;
  webkit_web_view_load_uri(state.view, start_uri.c_str());
  gtk_widget_show_all(GTK_WIDGET(state.window));
  return {};
}

}  // namespace

ShellApp::ShellApp(std::unique_ptr<State> state) : state_(std::move(state)) {}

ShellApp::~ShellApp() = default;

std::expected<std::unique_ptr<ShellApp>, std::string> ShellApp::build(ShellSettings settings, CommandHandler handler) {
  // gtk_init_check returns false instead of aborting when no display can be opened.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("failed to open the display");
  auto state = std::make_unique<State>();
  state->settings = std::move(settings);
  state->handler = std::move(handler);
  // Ephemeral: the launcher keeps no cookies, caches or site data on disk.
  state->context = webkit_web_context_new_ephemeral();
  // The scheme handler keeps a pointer to state->settings, which stays at one address because
  // State lives on the heap.
  register_page_scheme(state->context, state->settings);
  state->content = make_content_manager(*state);
  // Plain new, because the constructor is private and make_unique cannot reach it.
  return std::unique_ptr<ShellApp>(new ShellApp(std::move(state)));
}

EventSink& ShellApp::events() { return state_->events; }

void ShellApp::run() {
  if (auto created = create_window(*state_); !created) fatal_exit("Failed to setup app: " + created.error());
  gtk_main();
  // gtk_main returns only after the destroy handler quits it; the process then ends with 0 and
  // runs no destructors.
  exit_now(0);
}

}  // namespace tidewell::shell

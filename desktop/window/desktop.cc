#include "window/desktop.h"

#include <glib-unix.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/background_threads.h"
#include "shell/window_math.h"
#include "window/assets.h"
#include "window/bridge_script.h"
#include "window/gl_probe.h"
#include "window/page_watch.h"
#include "window/scheme.h"

namespace zelto::app {
namespace {

using Json = nlohmann::json;

constexpr int kMainWidth = 1440, kMainHeight = 920;
constexpr int kMainMinWidth = 960, kMainMinHeight = 600;
// The program's icons in the asset table; every window takes them.
constexpr const char* kIcons[] = {"/img/icon-32.png", "/img/icon-128.png", "/img/icon-256.png"};
// How long a quit waits for a screenshot still being taken (self-test).
constexpr int kShotWaitSeconds = 120;

GdkPixbuf* pixbuf_of(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* image = nullptr;
  bool written = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()),
                                         bytes.size(), nullptr);
  if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
    image = gdk_pixbuf_loader_get_pixbuf(loader);
    if (image) g_object_ref(image);
  }
  g_object_unref(loader);
  return image;
}

// Sets the default icons of every window; an icon missing from the asset
// table is left out.
void set_default_icons() {
  GList* icons = nullptr;
  for (const char* path : kIcons) {
    bool found = false;
    const Asset& asset = find_asset(path, &found);
    if (!found) continue;
    if (GdkPixbuf* image = pixbuf_of(inflate(asset))) icons = g_list_append(icons, image);
  }
  if (icons) gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

std::string reply_text(bool ok, const std::string& value) {
  return ok ? "{\"ok\":true,\"value\":" + value + "}"
            : "{\"ok\":false,\"error\":" + Json(value).dump() + "}";
}

struct HeldReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

gboolean release_reply(gpointer data) {
  std::unique_ptr<HeldReply> held(static_cast<HeldReply*>(data));
  webkit_script_message_reply_unref(held->reply);
  g_object_unref(held->context);
  return G_SOURCE_REMOVE;
}

// Holds a script message reply until the answer is ready (possibly later,
// from a worker's result posted back to the main thread). Copies of the
// answer live in worker threads too, and the last one may go there: WebKit's
// reply and the script context are then released on the main thread, never
// under a worker, where they would race the page's own use of them.
BridgeReply hold_reply(WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  auto held =
      std::shared_ptr<WebKitScriptMessageReply>(reply, [context](WebKitScriptMessageReply* r) {
        auto* release = new HeldReply{r, context};
        if (g_main_context_is_owner(g_main_context_default()))
          release_reply(release);
        else
          g_idle_add_full(G_PRIORITY_DEFAULT, release_reply, release, nullptr);
      });
  return [held, context](bool ok, const std::string& value) {
    JSCValue* text = jsc_value_new_string(context, reply_text(ok, value).c_str());
    webkit_script_message_reply_return_value(held.get(), text);
    g_object_unref(text);
  };
}

struct ViewTag {
  Desktop* desktop;
  std::string label;
  std::string token;
  WebKitWebView* web = nullptr;  // set once the view is made
};

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* tag = static_cast<ViewTag*>(data);
  BridgeReply answer = hold_reply(reply, jsc_value_get_context(message));
  char* json = jsc_value_to_json(message, 0);
  Json msg = Json::parse(json ? json : "null", nullptr, false);
  g_free(json);
  if (!msg.is_object() || !msg.contains("kind") || !msg["kind"].is_string()) {
    answer(false, "The message to the desktop program could not be read.");
    return TRUE;
  }
  if (!msg.contains("token") || msg["token"] != tag->token) {
    answer(false, "The call was refused because it did not come from a Zelto window.");
    return TRUE;
  }
  // A page that sends a message runs its loop: the watch counts it as an answer.
  if (tag->web) page_heard(tag->web);
  tag->desktop->bridge_call(tag->label, msg, answer);
  return TRUE;
}

// Only the program's own pages are shown; nothing navigates elsewhere.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || g_str_has_prefix(uri, "zelto://app/") || g_str_equal(uri, "about:blank")) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

gboolean on_main_delete(GtkWidget*, GdkEvent*, gpointer data) {
  return static_cast<Desktop*>(data)->close_main_requested() ? FALSE : TRUE;
}

// The main window moved or resized: the pet may stand elsewhere over it.
gboolean on_main_configure(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Desktop*>(data)->tell_pet_box();
  return FALSE;
}

void on_main_destroy(GtkWidget*, gpointer data) {
  static_cast<Desktop*>(data)->main_destroyed();
}

gboolean on_exit_signal(gpointer data) {
  static_cast<Desktop*>(data)->exit_requested();
  return G_SOURCE_CONTINUE;
}

gboolean run_posted(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  delete fn;
  return G_SOURCE_REMOVE;
}

std::optional<std::string> selftest_driver() {
  const char* path = g_getenv("ZELTO_SELFTEST_DRIVER");
  if (!path || !g_getenv("ZELTO_SELFTEST")) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The self-tests shown on the X display: those whose keys are pressed
// there, "keys" and the walks' "tour <...>", "words <...>", "question <...>"
// and "focus <...>", and "paint", which looks at the web process painting
// the window shown.
bool selftest_shown() {
  const std::string mode = g_getenv("ZELTO_SELFTEST") ? g_getenv("ZELTO_SELFTEST") : "";
  return mode == "keys" || mode == "paint" || mode.rfind("tour ", 0) == 0 ||
         mode.rfind("words ", 0) == 0 || mode.rfind("question ", 0) == 0 ||
         mode.rfind("focus ", 0) == 0;
}

std::filesystem::path user_data_folder() {
  return std::filesystem::path(g_get_user_data_dir()) / kIdentifier;
}

}  // namespace

Desktop::Desktop(int argc, char** argv)
    : argc_(argc),
      argv_(argv),
      pump_(std::make_shared<EventPump>()),
      state_(WindowStateStore::default_file(kIdentifier)) {
  // The page's local storage and caches persist between runs.
  auto data = user_data_folder();
  auto cache = std::filesystem::path(g_get_user_cache_dir()) / kIdentifier;
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  // Web processes run in WebKit's bubblewrap sandbox: their own network
  // namespace and only the system folders they need, never the user's files.
  webkit_web_context_set_sandbox_enabled(context_, TRUE);
  register_scheme(context_, [this](WebKitWebView* web, const std::string& command,
                                   const Json& args) { return stream(web, command, args); });

  shell_ = std::make_unique<shell::Shell>(
      shell::engine(), [](shell::Words w) { return shell::bridge(std::move(w)); }, pump_, *this,
      shell::process_env());
  pump_->attach(
      [this] {
        std::vector<std::string> labels;
        for (const auto& [label, view] : views_) labels.push_back(label);
        return labels;
      },
      [this](const std::string& label, const std::string& batch) { deliver(label, batch); });
  set_default_icons();
  create_main();
}

WebKitWebView* Desktop::make_view(const std::string& label, const std::string& page,
                                  bool transparent) {
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  std::string token = new_view_token();
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(token).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(ucm, script);
  webkit_user_script_unref(script);
  // The self-test driver runs in every window; it tells them apart itself.
  {
    if (auto driver = selftest_driver()) {
      WebKitUserScript* test =
          webkit_user_script_new(driver->c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
      webkit_user_content_manager_add_script(ucm, test);
      webkit_user_script_unref(test);
    }
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "zelto", nullptr);
  auto* tag = new ViewTag{this, label, token};
  tokens_[label] = token;
  g_signal_connect_data(
      ucm, "script-message-with-reply-received::zelto", G_CALLBACK(on_message), tag,
      [](gpointer p, GClosure*) { delete static_cast<ViewTag*>(p); }, GConnectFlags(0));

  auto* web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                           "user-content-manager", ucm, nullptr));
  tag->web = web;
  g_object_unref(ucm);
  WebKitSettings* settings = webkit_web_view_get_settings(web);
  webkit_settings_set_enable_developer_extras(settings, g_getenv("ZELTO_DEVTOOLS") != nullptr);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Where the only GL is software, WebKit's GL crashes its web process now
  // and then: the page is painted without it.
  set_painting(settings);
  if (transparent) {
    GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(web, &clear);
  }
  g_signal_connect(web, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  const std::string uri = std::string(kOrigin) + "/" + page;
  // A lost web process never leaves a frozen window: the page loads again,
  // and the main page finds the jobs it follows and why it was reloaded.
  watch_page(web, uri, [this, label](const std::string& reason) {
    if (label == "main") shell_->page_lost(reason);
  });
  webkit_web_view_load_uri(web, uri.c_str());
  return web;
}

shell::Streamed Desktop::stream(WebKitWebView* web, const std::string& command, const Json& args) {
  // The view's label, when the request came from one of the program's
  // views with that view's token.
  std::string label;
  for (const auto& [name, view] : views_)
    if (view.web == web) label = name;
  auto token = tokens_.find(label);
  if (label.empty() || token == tokens_.end() || !args.contains("token") ||
      args["token"] != token->second)
    return {-1, "The request was refused because it did not come from a Zelto window."};
  Json given = args;
  given.erase("token");
  return shell_->stream(label, command, given);
}

void Desktop::create_main() {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, kTitle);
  gtk_window_set_default_size(window, kMainWidth, kMainHeight);
  GdkGeometry min{};
  min.min_width = kMainMinWidth;
  min.min_height = kMainMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &min, GDK_HINT_MIN_SIZE);
  WebKitWebView* web = make_view("main", "index.html", false);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web));
  gtk_widget_show(GTK_WIDGET(web));
  state_.restore("main", window);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_main_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_main_destroy), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_main_configure), this);
  views_["main"] = {window, web};
}

void Desktop::set_up() {
  auto& flags = shell_->flags();
  const shell::Engine& engine = shell::engine();
  shell::start_background_threads([](shell::Words w) { return shell::bridge(std::move(w)); },
                                  [engine]() -> std::optional<std::filesystem::path> {
                                    if (engine.data) return engine.data;
                                    if (const char* d = g_getenv("ZELTO_DATA"))
                                      return std::filesystem::path(d);
                                    return std::nullopt;
                                  },
                                  flags.crawling);
  // A self-test stays off the screen, but for the ones that press real
  // keys (those go to the window shown, as they would for a person) and
  // the one that looks at its painting.
  if (shell_->selftest() && !selftest_shown()) return;
  GtkWindow* main = window_of("main");
  if (!main) return;
  if (!state_.exists()) first_run_size();
  for (int i = 0; i < argc_; ++i) {
    if (std::string(argv_[i]) == "--menubar") {
      flags.stay.store(true);
      gtk_widget_hide(GTK_WIDGET(main));
      return;
    }
  }
  gtk_window_present(main);
}

void Desktop::first_run_size() {
  GtkWindow* main = window_of("main");
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(main)))
    monitor = gdk_display_get_monitor_at_window(display, w);
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // GTK places in logical pixels; the rule is written in physical ones.
  double scale = gdk_monitor_get_scale_factor(monitor);
  shell::Rect r = shell::first_run_geometry(
      {area.x * scale, area.y * scale, area.width * scale, area.height * scale}, scale);
  gtk_window_resize(main, int(r.width / scale), int(r.height / scale));
  gtk_window_move(main, int(r.x / scale), int(r.y / scale));
}

int Desktop::run() {
  signal(SIGPIPE, SIG_IGN);
  g_unix_signal_add(SIGTERM, on_exit_signal, this);
  g_unix_signal_add(SIGINT, on_exit_signal, this);
  set_up();
  running_ = true;
  gtk_main();
  running_ = false;
  if (GtkWindow* main = window_of("main")) state_.save("main", main);
  return exit_status_;
}

GtkWindow* Desktop::window_of(const std::string& label) const {
  auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second.window;
}

void Desktop::show_main() {
  GtkWindow* main = window_of("main");
  if (!main) return;
  gtk_widget_show(GTK_WIDGET(main));
  gtk_window_deiconify(main);
  gtk_window_present(main);
}

namespace {

struct PendingShot {
  std::filesystem::path png;
  std::function<void(bool, const std::string&)> reply;
};

void on_snapshot(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingShot> shot(static_cast<PendingShot*>(data));
  GError* error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!surface) {
    shot->reply(false, std::string("The screenshot could not be taken: ") +
                           (error ? error->message : "the page gave no picture") + ".");
    if (error) g_error_free(error);
    return;
  }
  cairo_status_t written = cairo_surface_write_to_png(surface, shot->png.c_str());
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) {
    shot->reply(false, "The screenshot could not be saved to " + shot->png.string() + ": " +
                           cairo_status_to_string(written) + ".");
    return;
  }
  shot->reply(true, Json(shot->png.string()).dump());
}

struct ShotAfterShow {
  WebKitWebView* web;
  PendingShot* shot;
};

gboolean quit_without_shots(gpointer data) {
  static_cast<Desktop*>(data)->exit_now();
  return G_SOURCE_REMOVE;
}

gboolean take_snapshot(gpointer data) {
  std::unique_ptr<ShotAfterShow> wait(static_cast<ShotAfterShow*>(data));
  webkit_web_view_get_snapshot(wait->web, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot, wait->shot);
  return G_SOURCE_REMOVE;
}

}  // namespace

void Desktop::screenshot(const std::filesystem::path& png,
                         std::function<void(bool, const std::string&)> reply) {
  auto it = views_.find("main");
  if (it == views_.end()) {
    reply(false, "The screenshot could not be taken: the main window is closed.");
    return;
  }
  // A hidden window has nothing drawn; show it and give it a moment to paint.
  bool was_visible = gtk_widget_get_visible(GTK_WIDGET(it->second.window));
  show_main();
  // A quit asked for meanwhile waits for the picture to be written.
  ++shots_pending_;
  auto ended = [this, reply = std::move(reply)](bool ok, const std::string& value) {
    reply(ok, value);
    shot_ended();
  };
  auto* wait = new ShotAfterShow{it->second.web, new PendingShot{png, std::move(ended)}};
  g_timeout_add(was_visible ? 50 : 400, take_snapshot, wait);
}

void Desktop::shot_ended() {
  if (--shots_pending_ > 0 || !exit_waiting_) return;
  exit_waiting_ = false;
  if (running_) gtk_main_quit();
}

void Desktop::exit(int status) {
  exit_status_ = status;
  if (shots_pending_ > 0) {
    // A picture WebKit never gives does not keep the program open.
    if (!exit_waiting_) g_timeout_add_seconds(kShotWaitSeconds, quit_without_shots, this);
    exit_waiting_ = true;
    return;
  }
  if (running_) gtk_main_quit();
}

void Desktop::exit_now() {
  if (!exit_waiting_) return;
  exit_waiting_ = false;
  std::fprintf(stderr, "A screenshot was still being taken after %d s; Zelto quits without it.\n",
               kShotWaitSeconds);
  if (running_) gtk_main_quit();
}

void Desktop::post(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)),
                  nullptr);
}

bool Desktop::close_main_requested() {
  if (GtkWindow* main = window_of("main")) state_.save("main", main);
  return shell_->quit().close_requested();
}

void Desktop::main_destroyed() {
  views_.erase("main");
  // The last window closed: an exit request without a code.
  exit_requested();
}

void Desktop::exit_requested() {
  if (shell_->quit().exit_requested()) exit(0);
}

void Desktop::deliver(const std::string& label, const std::string& batch) {
  auto it = views_.find(label);
  if (it == views_.end()) return;
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert_value(&args, "batch", g_variant_new_string(batch.c_str()));
  webkit_web_view_call_async_javascript_function(it->second.web, kDeliverCall, -1,
                                                 g_variant_dict_end(&args), nullptr, nullptr,
                                                 nullptr, nullptr, nullptr);
}

void Desktop::bridge_call(const std::string& label, const Json& msg, BridgeReply reply) {
  auto it = views_.find(label);
  const char* uri = it == views_.end() ? nullptr : webkit_web_view_get_uri(it->second.web);
  if (!shell::is_trusted_view(label) || !uri || !g_str_has_prefix(uri, "zelto://app/")) {
    reply(false, "The call was refused because it did not come from a Zelto window.");
    return;
  }
  std::string kind = msg["kind"];
  if (label == "pet" && kind != "invoke" && kind != "emit" && kind != "drag") {
    reply(false, "The pet window has no use for the desktop service " + kind + ".");
    return;
  }
  if (kind == "invoke") {
    if (!msg.contains("command") || !msg["command"].is_string()) {
      reply(false, "The command name is missing.");
      return;
    }
    shell_->invoke(label, msg["command"], msg.value("args", Json::object()), reply);
    return;
  }
  if (kind == "emit") {
    if (!msg.contains("event") || !msg["event"].is_string()) {
      reply(false, "The event name is missing.");
      return;
    }
    pump_->emit(msg["event"], msg.value("payload", Json()).dump());
    reply(true, "null");
    return;
  }
  native_call(label, kind, msg, reply);
}

void Desktop::pet_moved() {
  GtkWindow* pet = window_of("pet");
  if (!pet) return;
  int x, y;
  gtk_window_get_position(pet, &x, &y);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(pet));
  pump_->emit_to("pet", "window-moved", Json{{"x", x * scale}, {"y", y * scale}}.dump());
}

}  // namespace zelto::app

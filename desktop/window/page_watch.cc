#include "window/page_watch.h"

#include <cstdio>
#include <memory>

namespace zelto::app {
namespace {

struct Watch {
  std::string uri;
  std::function<void(const std::string&)> lost;
  guint timer = 0;
  // Set when the watch itself ended a process that stopped answering.
  bool ended_unresponsive = false;
};

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it went past its memory limit";
    default:
      return "it was ended";
  }
}

void stop_timer(Watch* w) {
  if (w->timer) g_source_remove(w->timer);
  w->timer = 0;
}

void on_terminated(WebKitWebView* web, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* w = static_cast<Watch*>(data);
  stop_timer(w);
  const std::string why = w->ended_unresponsive ? "unresponsive" : "ended";
  std::fprintf(stderr, "The page's web process ended (%s); the page is loaded again.\n",
               w->ended_unresponsive ? "it stopped answering" : reason_text(reason));
  w->ended_unresponsive = false;
  if (w->lost) w->lost(why);
  webkit_web_view_load_uri(web, w->uri.c_str());
}

gboolean end_unresponsive(gpointer data) {
  auto* web = static_cast<WebKitWebView*>(data);
  auto* w = static_cast<Watch*>(g_object_get_data(G_OBJECT(web), "zelto-watch"));
  w->timer = 0;
  if (!webkit_web_view_get_is_web_process_responsive(web)) {
    w->ended_unresponsive = true;
    webkit_web_view_terminate_web_process(web);
  }
  return G_SOURCE_REMOVE;
}

void on_responsive(WebKitWebView* web, GParamSpec*, gpointer data) {
  auto* w = static_cast<Watch*>(data);
  if (webkit_web_view_get_is_web_process_responsive(web)) {
    stop_timer(w);
  } else if (!w->timer) {
    w->timer = g_timeout_add_seconds(kUnresponsiveSeconds, end_unresponsive, web);
  }
}

void drop_watch(gpointer data) {
  std::unique_ptr<Watch> w(static_cast<Watch*>(data));
  stop_timer(w.get());
}

}  // namespace

void watch_page(WebKitWebView* web, std::string uri,
                std::function<void(const std::string& reason)> lost) {
  auto* w = new Watch{std::move(uri), std::move(lost)};
  g_object_set_data_full(G_OBJECT(web), "zelto-watch", w, drop_watch);
  g_signal_connect(web, "web-process-terminated", G_CALLBACK(on_terminated), w);
  g_signal_connect(web, "notify::is-web-process-responsive", G_CALLBACK(on_responsive), w);
}

}  // namespace zelto::app

#include "window/page_watch.h"

#include "window/page_process.h"
#include "window/page_watch_rule.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace zelto::app {
namespace {

// How often the page is asked whether it still answers.
constexpr unsigned kProbeSeconds = 5;
constexpr const char* kWatchKey = "zelto-watch";

struct Watch {
  std::string uri;
  std::function<void(const std::string&)> lost;
  guint timer = 0;
  // The probe waiting for its answer: when it was sent (monotonic µs), 0
  // for none.
  gint64 asked_at = 0;
  // The view's web process, found once it runs (0 before), and when its
  // page was loaded (boot ticks): the process WebKit started for it is the
  // first one started since.
  pid_t process = 0;
  std::uint64_t loaded_at = 0;
  // The process asked and how long its main thread had waited for a core
  // when the probe was sent (µs), -1 when unknown.
  pid_t asked_process = 0;
  std::int64_t wait_at_ask = -1;
  // A page is ended for not answering only after it answered once since it
  // loaded: a page that cannot finish loading is never reloaded in a loop.
  bool answered = false;
  // Set when the watch itself ended a process that stopped answering.
  bool ended_unresponsive = false;
};

// The base patience: ZELTO_PAGE_WATCH_SECONDS when it is a whole number of
// seconds from 1 to 3600, else kUnresponsiveSeconds.
unsigned base_patience() {
  const char* text = std::getenv("ZELTO_PAGE_WATCH_SECONDS");
  if (!text || !*text) return kUnresponsiveSeconds;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (*end || v < 1 || v > 3600) {
    std::fprintf(stderr,
                 "ZELTO_PAGE_WATCH_SECONDS is \"%s\", not a number of seconds from 1 to 3600: "
                 "the page watch waits %u s.\n",
                 text, kUnresponsiveSeconds);
    return kUnresponsiveSeconds;
  }
  return static_cast<unsigned>(v);
}

unsigned base_now() {
  static const unsigned base = base_patience();
  return base;
}

// The patience now, from the base and the machine's one-minute load.
unsigned patience_now() {
  const unsigned base = base_now();
  double load[1] = {0};
  if (getloadavg(load, 1) != 1) return base;
  return patience_seconds(base, load[0], std::thread::hardware_concurrency());
}

Watch* watch_of(WebKitWebView* web) {
  return static_cast<Watch*>(g_object_get_data(G_OBJECT(web), kWatchKey));
}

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

void on_terminated(WebKitWebView* web, WebKitWebProcessTerminationReason reason, gpointer) {
  Watch* w = watch_of(web);
  if (!w) return;
  const std::string why = w->ended_unresponsive ? "unresponsive" : "ended";
  std::fprintf(stderr, "The page's web process ended (%s); the page is loaded again.\n",
               w->ended_unresponsive ? "it stopped answering" : reason_text(reason));
  w->ended_unresponsive = false;
  w->asked_at = 0;
  w->answered = false;
  w->process = 0;
  w->loaded_at = boot_ticks();
  if (w->lost) w->lost(why);
  webkit_web_view_load_uri(web, w->uri.c_str());
}

// Any answer, an error too, says the page's process still runs its loop.
void on_probe_answer(GObject* source, GAsyncResult* result, gpointer) {
  auto* web = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(web, result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  if (Watch* w = watch_of(web)) {
    w->asked_at = 0;
    w->answered = true;
  }
}

// How long the view's web process has waited for a core in all (µs), -1
// when it is not known; the process is looked for until it is found.
std::int64_t core_wait(Watch* w) {
  if (w->process) {
    if (auto wait = core_wait_us(w->process)) return *wait;
    w->process = 0;  // gone: the one WebKit starts next is looked for
  }
  w->process = web_process_since(getpid(), w->loaded_at);
  if (!w->process) return -1;
  auto wait = core_wait_us(w->process);
  return wait ? *wait : -1;
}

// Of the probe's wait so far, the time the page waited for a core (µs).
std::int64_t held_back(Watch* w) {
  if (w->asked_at == 0 || w->wait_at_ask < 0) return 0;
  const std::int64_t now = core_wait(w);
  return now < 0 || w->process != w->asked_process ? 0 : now - w->wait_at_ask;
}

gboolean probe(gpointer data) {
  auto* web = static_cast<WebKitWebView*>(data);
  Watch* w = watch_of(web);
  if (!w) return G_SOURCE_REMOVE;
  const gint64 now = g_get_monotonic_time();
  const ProbeWait wait{w->asked_at, now, held_back(w), w->answered, w->ended_unresponsive};
  switch (probe_step(wait, patience_now(), base_now())) {
    case ProbeStep::Ask:
      w->asked_at = now;
      w->wait_at_ask = core_wait(w);
      w->asked_process = w->process;
      webkit_web_view_evaluate_javascript(web, "0", -1, nullptr, nullptr, nullptr, on_probe_answer,
                                          nullptr);
      break;
    case ProbeStep::End:
      w->ended_unresponsive = true;
      webkit_web_view_terminate_web_process(web);
      break;
    case ProbeStep::Wait:
      break;
  }
  return G_SOURCE_CONTINUE;
}

void drop_watch(gpointer data) {
  std::unique_ptr<Watch> w(static_cast<Watch*>(data));
  if (w->timer) g_source_remove(w->timer);
}

}  // namespace

void page_heard(WebKitWebView* web) {
  if (Watch* w = watch_of(web)) w->answered = true;
}

void watch_page(WebKitWebView* web, std::string uri,
                std::function<void(const std::string& reason)> lost) {
  auto* w = new Watch{std::move(uri), std::move(lost)};
  w->loaded_at = boot_ticks();
  w->timer = g_timeout_add_seconds(kProbeSeconds, probe, web);
  g_object_set_data_full(G_OBJECT(web), kWatchKey, w, drop_watch);
  g_signal_connect(web, "web-process-terminated", G_CALLBACK(on_terminated), nullptr);
}

}  // namespace zelto::app

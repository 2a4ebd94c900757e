/*
 * Queues events under a lock from whichever thread emits them. A single idle callback then drains
 * the queue on the main loop and joins each view's items into one JSON array. Attach before the
 * first drain, which drops what it took when a callback is missing.
 */
#include "window/event_pump.h"

#include <glib.h>

#include <nlohmann/json.hpp>

namespace zelto::app {
namespace {

gboolean flush_pump(gpointer data) {
  static_cast<EventPump*>(data)->flush();
  return G_SOURCE_REMOVE;
}

// The payload goes in unescaped, so it must already be JSON text: job with {"n":1} gives
// ["job",{"n":1}].
std::string item_text(const std::string& event, const std::string& payload) {
  return "[" + nlohmann::json(event).dump() + "," + payload + "]";
}

}  // namespace

void EventPump::emit(const std::string& event, std::string payload_json) {
  push({"", item_text(event, payload_json)});
}

void EventPump::emit_to(const std::string& label, const std::string& event,
                        std::string payload_json) {
  push({label, item_text(event, payload_json)});
}

void EventPump::attach(std::function<std::vector<std::string>()> labels,
                       std::function<void(const std::string&, const std::string&)> deliver) {
  labels_ = std::move(labels);
  deliver_ = std::move(deliver);
}

void EventPump::push(Item item) {
  std::lock_guard<std::mutex> hold(lock_);
  queue_.push_back(std::move(item));
  if (!scheduled_) {
    scheduled_ = true;
    // Below the redraw priority: painting is never starved by a busy job.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, flush_pump, this, nullptr);
  }
}

void EventPump::flush() {
  std::vector<Item> items;
  {
    // Taking the items and clearing the flag in one hold means a later push schedules its own
    // drain. Delivery runs unlocked, so it may emit again.
    std::lock_guard<std::mutex> hold(lock_);
    items.swap(queue_);
    scheduled_ = false;
  }
  if (items.empty() || !labels_ || !deliver_) return;
  for (const auto& label : labels_()) {
    std::string batch = "[";
    bool any = false;
    for (const auto& item : items) {
      if (!item.target.empty() && item.target != label) continue;
      if (any) batch += ',';
      batch += item.text;
      any = true;
    }
    if (any) deliver_(label, batch + "]");
  }
}

}  // namespace zelto::app

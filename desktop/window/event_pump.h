// Carries the shell's events from any thread to the pages: events are
// queued in order and handed over once per main-loop turn as one batch
// per view, so a job printing hundreds of lines a second costs the window
// one script call per turn, not one per line.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/events.h"

namespace zelto::app {

class EventPump : public shell::EventSink {
 public:
  // Called on the main thread with a view label ("" for every view) and the
  // batch, a JSON array of [event, payload] pairs as text.

  // Every view.
  void emit(const std::string& event, std::string payload_json) override;
  // One view only.
  void emit_to(const std::string& label, const std::string& event, std::string payload_json);

  // The views and the per-view delivery, set once by the window side.
  void attach(std::function<std::vector<std::string>()> labels,
              std::function<void(const std::string& label, const std::string& batch)> deliver);

  // Drains the queue now (the main-loop hook calls it; tests may too).
  void flush();

 private:
  struct Item {
    std::string target;  // "" = every view
    std::string text;    // ["event",payload]
  };
  void push(Item item);

  std::mutex lock_;
  std::vector<Item> queue_;
  bool scheduled_ = false;
  std::function<std::vector<std::string>()> labels_;
  std::function<void(const std::string&, const std::string&)> deliver_;
};

}  // namespace zelto::app

// The desktop program's windows: the main window and the pet window, each
// a GTK window holding one WebKit view served from the asset table on the
// "zelto" scheme, with the injected bridge, the shell behind it, native
// dialogs, opening URLs and paths, and the window-state store.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/shell.h"
#include "window/event_pump.h"
#include "window/window_state.h"

namespace zelto::app {

constexpr const char* kTitle = "Zelto SEO Platform";
constexpr const char* kIdentifier = "app.zelto.desktop";
constexpr const char* kScheme = "zelto";
constexpr const char* kOrigin = "zelto://app";

// Answers one bridge call: ok with the JSON text of a value, or an error text.
using BridgeReply = std::function<void(bool ok, const std::string& value)>;

class Desktop : public shell::WindowHooks {
 public:
  Desktop(int argc, char** argv);
  // Runs the event loop; returns the exit status.
  int run();

  // shell::WindowHooks
  void show_main() override;
  std::optional<std::string> pet_window(bool on, std::optional<std::int32_t> x,
                                        std::optional<std::int32_t> y) override;
  void pet_fit(double w, double h) override;
  void confirm(const std::string& question, const std::string& confirm_label,
               std::function<void(bool)> answer) override;
  void screenshot(const std::filesystem::path& png,
                  std::function<void(bool ok, const std::string& value)> reply) override;
  void exit(int status) override;
  // Quits now, past screenshots still being taken.
  void exit_now();
  void post(std::function<void()> fn) override;

  // Bridge calls other than "invoke", from the view `label`.
  void native_call(const std::string& label, const std::string& kind, const nlohmann::json& msg,
                   BridgeReply reply);
  void bridge_call(const std::string& label, const nlohmann::json& msg, BridgeReply reply);

  bool close_main_requested();
  void main_destroyed();
  void exit_requested();
  void pet_moved();
  void pet_destroyed(GtkWindow* window);
  // Tells the main page where the pet window stands over it (event
  // "zelto-pet-box": its box in the page's pixels, or null without a pet
  // window), when that changed or when `again`.
  void tell_pet_box(bool again = false);

 private:
  // A screenshot written or refused: a quit that waited for it goes on.
  void shot_ended();

  struct View {
    GtkWindow* window = nullptr;
    WebKitWebView* web = nullptr;
  };

  WebKitWebView* make_view(const std::string& label, const std::string& page, bool transparent);
  void create_main();
  void set_up();
  void first_run_size();
  void deliver(const std::string& label, const std::string& batch);
  std::optional<std::string> create_pet(std::optional<std::int32_t> x,
                                        std::optional<std::int32_t> y);
  GtkWindow* window_of(const std::string& label) const;
  // An engine answer the page of `web` reads as it comes (the scheme's
  // "/engine/" requests), refused for a request without its view's token.
  shell::Streamed stream(WebKitWebView* web, const std::string& command,
                         const nlohmann::json& args);

  int argc_;
  char** argv_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, View> views_;
  // Each view's token, by label: the bridge script's own.
  std::map<std::string, std::string> tokens_;
  std::shared_ptr<EventPump> pump_;
  std::unique_ptr<shell::Shell> shell_;
  WindowStateStore state_;
  int exit_status_ = 0;
  bool running_ = false;
  // The screenshots asked for and not yet written, and whether a quit
  // waits for them.
  int shots_pending_ = 0;
  bool exit_waiting_ = false;
  // The pet's box last told to the main page, as sent.
  std::string pet_box_ = "null";
};

}  // namespace zelto::app

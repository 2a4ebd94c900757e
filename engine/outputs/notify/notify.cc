/*
 * Sends a desktop notification through libnotify, or plays a sound by itself when there is no
 * title, and reports the outcome as JSON text. The exported C function at the end resolves the
 * sound choice first, then clips both texts and hands them to the sender. Problems found on the
 * way are thrown as exceptions, which that function turns into status 1 and a plain sentence. The
 * only state kept between calls is libnotify's own, set up by the first notification that needs
 * it.
 */
#include <libnotify/notify.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "core/errors.h"
#include "core/json.h"
#include "folders/paths/child.h"
#include "folders/paths/paths.h"
#include "notify.h"

namespace zelto::notify {

namespace {

constexpr const char* APP_NAME = "Zelto SEO Platform";
constexpr const char* ICON = "app.zelto.Zelto";
// The window's sound choices and the freedesktop sound theme name each
// plays.
constexpr std::array<std::pair<const char*, const char*>, 5> CHOICES = {{
    {"glass", "complete"},
    {"hero", "service-login"},
    {"ping", "message-new-instant"},
    {"purr", "message"},
    {"submarine", "bell"},
}};
// Freedesktop sound names that may be given as they are.
constexpr std::array<const char*, 8> FREEDESKTOP = {
    "complete", "service-login",      "message-new-instant", "message",
    "bell",     "dialog-information", "dialog-warning",      "alarm-clock-elapsed"};
constexpr std::size_t TEXT_MAX = 1000;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A null pointer becomes an empty string, so a null title reaches send as the sound-only case.
std::string clipped(const char* s) {
  std::string out = s ? s : "";
  if (out.size() > TEXT_MAX) out = out.substr(0, TEXT_MAX) + "…";
  return out;
}

// The extra byte carries the terminating zero. The caller owns the buffer and releases it with
// free; the result is null when memory runs out.
char* copy_out(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// A sound alone (the window is in front): played by the sound theme's
// player when the system has one.
bool play_alone(const std::string& sound) {
  std::optional<std::string> player = paths::find_program("canberra-gtk-play");
  if (!player) return false;
  auto r = paths::run_child(*player, {"-i", sound}, std::nullopt, std::chrono::seconds(10));
  return r && r->status == 0;
}

Json send(const std::string& title, const std::string& text, const std::string& sound) {
  if (title.empty()) {
    if (sound.empty()) return {{"ok", true}, {"sound", ""}, {"said", "Nothing to send."}};
    bool played = play_alone(sound);
    return {{"ok", true},
            {"sound", sound},
            {"said", played ? "The sound was played." : "No sound player is installed here."}};
  }
  // libnotify stays initialised for the process, so later calls skip this step.
  if (!notify_is_initted() && !notify_init(APP_NAME)) {
    throw Error("The system's notifications could not be reached: no desktop session bus.");
  }
  NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), ICON);
  notify_notification_set_app_name(n, APP_NAME);
  if (!sound.empty()) {
    // The new variant has a floating reference that the notification takes over, so it needs no
    // unref here.
    notify_notification_set_hint(n, "sound-name", g_variant_new_string(sound.c_str()));
  }
  GError* error = nullptr;
  bool shown = notify_notification_show(n, &error);
  // The message is copied before the error is freed, because the exception below still uses it.
  std::string why = error ? error->message : "";
  if (error) g_error_free(error);
  // Released before the result is checked, so the throwing path gives the object back too.
  g_object_unref(n);
  if (!shown) {
    throw Error("The system did not show the notification" + (why.empty() ? "" : ": " + why) +
                ". Allow Zelto in the system's notification settings.");
  }
  return {{"ok", true}, {"sound", sound}, {"said", "Notification sent."}};
}

}  // namespace

// Case is ignored: "Glass" is lowered to "glass" and gives "complete", while "Bell" misses the
// first table and is found in the second as "bell".
std::string sound_name(std::string_view choice) {
  std::string c = lower(choice);
  if (c.empty() || c == "none") return "";
  for (const auto& [mac, name] : CHOICES) {
    if (c == mac) return name;
  }
  for (const char* name : FREEDESKTOP) {
    if (c == name) return name;
  }
  throw Error("The sound \"" + std::string(choice) +
              "\" is not one Zelto plays; choose Glass, Hero, Ping, Purr, Submarine or none.");
}

}  // namespace zelto::notify

extern "C" char* zelto_notify_send(const char* title, const char* text, const char* sound,
                                   int* status) {
  try {
    // Resolved before anything is shown, so an unknown sound sends no notification.
    std::string name = zelto::notify::sound_name(sound ? sound : "");
    *status = 0;
    return zelto::notify::copy_out(zelto::dumps(
        zelto::notify::send(zelto::notify::clipped(title), zelto::notify::clipped(text), name)));
  } catch (const std::exception& e) {
    *status = 1;
    return zelto::notify::copy_out(e.what());
  }
}

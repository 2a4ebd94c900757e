// A system notification: a title, a text and an optional sound, the
// window's sound choices turned into freedesktop sound names.
#pragma once

#include <string>
#include <string_view>

extern "C" {
// The entry the engine host loads: sends the notification and answers a
// JSON text made with malloc ({"ok", "sound", "said"}); *status is 0, or 1
// with an error sentence as the answer.
char* zelto_notify_send(const char* title, const char* text, const char* sound, int* status);
}

namespace zelto::notify {

// The freedesktop sound name of one of the window's sound choices (Glass,
// Hero, Ping, Purr, Submarine, or a freedesktop name itself); empty for none.
// Throws zelto::Error for a name it does not know.
std::string sound_name(std::string_view choice);

}  // namespace zelto::notify

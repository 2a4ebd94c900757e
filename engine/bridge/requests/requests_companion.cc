// "companion get|on|off|send|notify-on|notify-off": Zelto Go on the phone.
// Every action answers the companion record {on, link, sent, bytes, error}.
//   on          a new key (unless one is kept), then the summary sent
//   off         the phone's copy replaced by a note that Zelto Go was turned
//               off, then the key forgotten, so the old link opens nothing
//   send        the summary sent again (nothing while off)
//   notify-on, notify-off   whether new alerts raise a desktop notification
//
// The summary (companion_summary.h) is gzip-compressed and sealed with
// AES-256-GCM under Zelto Go's own key (associated data "zelto-mirror-1",
// as every copy the share service keeps) and stored through the share
// service client at one blob id, so the service keeps a copy it cannot
// read. The phone link is the share service's /go/<blob id> page with the
// key after "#". The key lives in the secret store (item
// "zelto-companion-key"), never in a file; <data>/companion.json keeps the
// rest: {on, bid, address, sent, bytes, error}.
#include <optional>
#include <variant>

#include "companion_summary.h"
#include "core/clock.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "folders/secrets/secrets.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "outputs/pack/pack.h"
#include "property_look.h"
#include "share/mirror/mirror.h"
#include "share/share_links/share_links.h"
#include "site_alerts.h"

namespace zelto::bridge {

namespace {

namespace fs = std::filesystem;

constexpr const char* RECORD_FILE = "companion.json";
constexpr std::string_view KEY_ITEM = "zelto-companion-key";
constexpr std::string_view KEY_LABEL = "Zelto Go phone link";
constexpr std::string_view LINK_KIND = "go";
constexpr std::string_view BLOB_PART = "summary";
constexpr std::size_t ID_BYTES = 6;
constexpr double SEND_SECONDS = 30;

fs::path record_file() {
  return data_file(RECORD_FILE);
}

Json stored() {
  std::string text;
  Json r = Json::object();
  if (try_read_file(record_file(), text)) {
    r = try_parse_json(text);
    if (!r.is_object()) {
      throw Error("Zelto Go's record " + record_file().string() +
                  " is damaged; move it aside, then turn Zelto Go on again.");
    }
  }
  return r;
}

void keep(const Json& r) {
  write_atomic(record_file(), dumps(r) + "\n", 0600);
}

std::string text_of(const Json& r, const char* k) {
  return r.contains(k) && r[k].is_string() ? r[k].get<std::string>() : "";
}

Json answer_of(const Json& r) {
  const bool on = r.value("on", false);
  std::optional<std::string> key = on ? secrets::secret_get(KEY_ITEM) : std::nullopt;
  const std::string address = text_of(r, "address");
  return Json{{"on", on},
              {"link", on && key && !address.empty() ? Json(address + "#" + *key) : Json(nullptr)},
              {"sent", r.value("sent", Json(nullptr))},
              {"bytes", r.value("bytes", Json(nullptr))},
              {"error", text_of(r, "error")}};
}

// Seals a copy for the phone and stores it; the sealed size, or the
// sentence of what failed.
std::variant<std::size_t, std::string> send_copy(const std::string& bid, const Json& copy) {
  std::optional<std::string> key = secrets::secret_get(KEY_ITEM);
  if (!key || key->empty())
    return std::string(
        "the key of the Zelto Go link is no longer in the system keyring; turn "
        "Zelto Go off and on again");
  try {
    std::string sealed = link::lock(link::key_bytes(*key), pack::gzip9(dumps(copy)), link::TAG);
    const std::size_t bytes = sealed.size();
    mirror::put(bid, sealed, SEND_SECONDS);
    return bytes;
  } catch (const Error& e) {
    return std::string(e.what());
  }
}

// Sends the summary and notes how it went in the record.
void send_summary(Json& r) {
  const double at = now();
  auto sent = send_copy(text_of(r, "bid"), companion::summary(look::every(), at));
  if (const std::size_t* bytes = std::get_if<std::size_t>(&sent)) {
    r["sent"] = at;
    r["bytes"] = *bytes;
    r["error"] = "";
  } else {
    r["error"] = std::get<std::string>(sent);
  }
}

// Deletes a blob of the share service; false when it could not be asked.
bool remove_blob(const std::string& bid) {
  if (bid.empty()) return true;
  try {
    mirror::remove(bid, SEND_SECONDS);
    return true;
  } catch (const Error&) {
    return false;
  }
}

Json turn_on() {
  Json r = stored();
  if (!r.value("on", false) || !secrets::secret_get(KEY_ITEM)) {
    // A copy sealed under a key that is gone can never be replaced: it goes.
    if (r.value("on", false)) remove_blob(text_of(r, "bid"));
    const std::string key = link::key_text(link::secure_random(link::KEY_BYTES));
    if (!secrets::secret_set(KEY_ITEM, key, KEY_LABEL)) {
      throw Error("The key of Zelto Go could not be kept: " +
                  (secrets::LAST_ERROR.empty() ? std::string("the keyring refused it")
                                               : secrets::LAST_ERROR) +
                  ".");
    }
    const std::string bid = link::blob_id("go-" + hex(link::secure_random(ID_BYTES)), BLOB_PART);
    r = Json{{"on", true},      {"bid", bid},       {"address", mirror::link(LINK_KIND, bid)},
             {"sent", nullptr}, {"bytes", nullptr}, {"error", ""}};
  }
  r["on"] = true;
  send_summary(r);
  keep(r);
  return r;
}

// The phone's copy is replaced by the note that Zelto Go was turned off;
// when that cannot be sealed (the key is gone), the copy is deleted. Only
// then is the key forgotten.
Json turn_off() {
  Json r = stored();
  if (!r.value("on", false)) return r;
  auto sent = send_copy(text_of(r, "bid"), companion::turned_off(now()));
  if (const std::string* why = std::get_if<std::string>(&sent)) {
    if (!remove_blob(text_of(r, "bid"))) {
      throw Error(
          "Zelto Go stays on: the phone's copy could not be replaced by the note that it was "
          "turned off (" +
          *why + "). Try again when the share service answers.");
    }
  }
  secrets::secret_delete(KEY_ITEM);
  r = Json{{"on", false}, {"sent", nullptr}, {"bytes", nullptr}, {"error", ""}};
  keep(r);
  return r;
}

Json send_again() {
  Json r = stored();
  if (!r.value("on", false)) return r;
  send_summary(r);
  keep(r);
  return r;
}

}  // namespace

// Sends the summary again when Zelto Go is on (after a scheduled run);
// a failure stays in the record, as a send from the window does.
void companion_send() {
  try {
    send_again();
  } catch (const std::exception&) {
    // the window shows the record's error at its next look
  }
}

std::string answer_companion(const Words& args, const std::string&) {
  const std::string action =
      action_of("companion", args, {"get", "on", "off", "send", "notify-on", "notify-off"});
  Json r;
  if (action == "on") {
    r = turn_on();
  } else if (action == "off") {
    r = turn_off();
  } else if (action == "send") {
    r = send_again();
  } else {
    if (action != "get") site_alerts::set_notify(action == "notify-on");
    r = stored();
  }
  return dumps(answer_of(r));
}

}  // namespace zelto::bridge

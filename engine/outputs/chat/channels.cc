// Adding a further channel (its address proved by a test message, then
// kept as the channel's secret, or in the key file while one is in force)
// and removing one (from the record, every route and where it was kept).
#include <chrono>
#include <cstdio>

#include "chat.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "keyfile.h"

namespace zelto::chat {

namespace {

constexpr long long kIdClock = 10000000000LL;

std::string new_id(const std::string& service) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  char hex[32];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(ms % kIdClock));
  return service + "-" + hex;
}

// A key file that is there but cannot be read would lose what it holds
// if it were written over, so the channel is not added.
void refuse_unreadable(const KeyFile& k) {
  if (!k.unreadable) return;
  throw Refusal("The chat key file " + k.path->string() +
                " (ZELTO_CHAT_KEYFILE) cannot be read as a JSON object, so the webhook was not "
                "kept; correct or remove that file, then add the channel again.");
}

void keep_address(KeyFile& k, const std::string& id, const std::string& address,
                  const std::string& label) {
  if (k.path) {
    k.map[item_of(id)] = address;
    write_keyfile(k);
    return;
  }
  if (!secrets::secret_set(item_of(id), address, label)) {
    throw Refusal("The webhook could not be saved in the keychain.");
  }
}

void drop_address(const std::string& cid) {
  KeyFile k = read_keyfile();
  if (!k.path) {
    secrets::secret_delete(item_of(cid));
    return;
  }
  if (k.unreadable || !k.map.contains(item_of(cid))) return;
  k.map.erase(item_of(cid));
  write_keyfile(k);
}

}  // namespace

Json add_channel(const fs::path& data, const std::string& service, const std::string& name,
                 const std::string& url) {
  if (service != "slack" && service != "teams") throw Refusal("Slack or Microsoft Teams only");
  std::string shown_service = display_name(service);
  if (!webhook_ok(service, url)) {
    throw Refusal("That is not a " + shown_service + " webhook address.");
  }
  Json rec = prefs(data);
  KeyFile keys = read_keyfile();
  refuse_unreadable(keys);
  std::string id = new_id(service);
  std::string address = strip(url);
  std::string shown = name.empty() ? shown_service : name;
  Json got = post(service, "Zelto is connected",
                  {"This channel (" + shown + ") gets Zelto's messages from now on."}, address);
  if (!got["ok"].get<bool>()) {
    std::string why = got.value("error", std::string());
    throw Refusal(why.empty() ? shown_service + " did not take the test message." : why);
  }
  std::string label = "Zelto " + shown_service + " webhook (" + name + ")";
  keep_address(keys, id, address, label);
  rec["channels"].push_back({{"id", id},
                             {"service", service},
                             {"name", first_code_points(strip(shown), 80)},
                             {"alerts", true},
                             {"crawls", true},
                             {"default", false}});
  save(data, rec);
  return rec;
}

Json remove_channel(const fs::path& data, const std::string& cid) {
  Json rec = prefs(data);
  if (cid == "slack" || cid == "teams") {
    throw Refusal("Remove the first channel in its own row, with Remove.");
  }
  Json kept = Json::array();
  for (const auto& c : rec["channels"])
    if (c["id"] != cid) kept.push_back(c);
  rec["channels"] = kept;
  for (auto& [key, list] : rec["routes"].items()) {
    Json left = Json::array();
    for (const auto& id : list)
      if (id != cid) left.push_back(id);
    list = left;
  }
  try {
    drop_address(cid);
  } catch (const std::exception&) {
    // The channel leaves the record even when its secret stays behind.
  }
  save(data, rec);
  return rec;
}

}  // namespace zelto::chat

// Webhook addresses: the secret item of each channel and the lookup of a
// channel's address (their shape is core/webhook_address.h's). A variable of
// the channel's own comes first, then the key file when one is in force,
// else the secret store. Nothing is cached: each call reads all three anew.
#include <cstdlib>

#include "chat.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "keyfile.h"

namespace zelto::chat {

namespace {

constexpr const char* kKeyFileVariable = "ZELTO_CHAT_KEYFILE";
constexpr std::string_view kAddressPrefix = "ZELTO_CHAT_";

}  // namespace

std::string item_of(std::string_view cid) {
  for (const auto& s : ITEMS)
    if (cid == s.key) return std::string(s.account);
  std::string clean;
  for (char c : ascii_lower(cid)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) clean += c;
  }
  return "zelto-chat-" + clean.substr(0, 24);
}

std::string address_variable(std::string_view cid) {
  std::string name(kAddressPrefix);
  for (char c : cid) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // one "_" a character
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    name += (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
  }
  return name;
}

KeyFile read_keyfile() {
  KeyFile k;
  const char* named = std::getenv(kKeyFileVariable);
  if (!named || !*named) return k;
  k.path = named;
  std::string text;
  try {
    if (!try_read_file(*k.path, text)) return k;  // missing: no addresses yet
  } catch (const FileError&) {
    k.unreadable = true;  // unreadable, or a FIFO or folder in its place
    return k;
  }
  Json parsed = is_valid_utf8(text) ? try_parse_json(text) : Json();
  if (parsed.is_object()) {
    k.map = std::move(parsed);
  } else {
    k.unreadable = true;
  }
  return k;
}

void write_keyfile(const KeyFile& k) {
  write_atomic(*k.path, dumps(k.map), 0600);
}

std::string url_of(std::string_view cid) {
  if (const char* own = std::getenv(address_variable(cid).c_str())) return own;
  KeyFile k = read_keyfile();
  if (k.path) {
    auto it = k.map.find(item_of(cid));
    return it != k.map.end() && it->is_string() ? it->get<std::string>() : "";
  }
  return secrets::secret_get(item_of(cid)).value_or("");
}

}  // namespace zelto::chat

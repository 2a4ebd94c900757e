// Webhook addresses: the secret item of each channel and the lookup of a
// channel's address in the secret store (their shape is
// core/webhook_address.h's).
#include "chat.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"

namespace zelto::chat {

std::string item_of(std::string_view cid) {
  for (const auto& s : ITEMS)
    if (cid == s.key) return std::string(s.account);
  std::string clean;
  for (char c : ascii_lower(cid)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) clean += c;
  }
  return "zelto-chat-" + clean.substr(0, 24);
}

std::string url_of(std::string_view cid) {
  return secrets::secret_get(item_of(cid)).value_or("");
}

}  // namespace zelto::chat

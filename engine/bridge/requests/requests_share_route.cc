// follow route: whether this computer may share now, asked by the window
// before anything leaves for the share service (Share Progress, a share
// link, publishing, the phone companion):
//
//   {"can": true|false, "how": "direct"|"account"|"", "why": sentence or "",
//    "email": the signed-in account or "", "server": its address or ""}
//
// `can` is true when the share client has a way to the share service (its
// own upload key, or the online account's key) and that way's address may
// carry a key (https, or plain http to this computer). When it is false,
// `why` says what to do in one sentence. Reading the account settings or
// the keychain never fails this answer: what cannot be read counts as not
// there, and `why` says so.
#include "core/json.h"
#include "frame/requests.h"
#include "share/mirror/mirror.h"
#include "share/online_sync/online_sync.h"

namespace zelto::bridge {

namespace {

constexpr const char* NOT_SIGNED_IN =
    "This computer is not signed in to Zelto Online: sign in to share through your account.";
constexpr const char* KEY_UNREADABLE =
    "This computer is signed in to Zelto Online, but its key could not be read from the "
    "keychain: sign in again to share.";
constexpr const char* ADDRESS_UNSAFE =
    "The Zelto Online address this computer is signed in to starts neither with https:// nor "
    "with http:// to this computer, so no key is sent to it: sign in again with its https "
    "address.";
constexpr const char* MIRROR_UNSAFE =
    "The share service address (ZELTO_MIRROR) starts neither with https:// nor with http:// to "
    "this computer, so no key is sent to it: correct it, then try again.";

std::string text_member(const Json& o, const char* key) {
  return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : "";
}

Json share_route() {
  Json c;
  try {
    c = online::conf();
  } catch (const std::exception&) {
    c = Json::object();
  }
  const std::string email = text_member(c, "email");
  const std::string server = text_member(c, "server");
  Json out = {{"can", false}, {"how", ""}, {"why", ""}, {"email", email}, {"server", server}};
  const std::optional<mirror::Route> r = mirror::route();
  if (!r) {
    out["why"] = email.empty() ? NOT_SIGNED_IN : KEY_UNREADABLE;
    return out;
  }
  out["how"] = r->how;
  if (!mirror::address_ok(r->where)) {
    out["why"] = r->how == "account" ? ADDRESS_UNSAFE : MIRROR_UNSAFE;
    return out;
  }
  out["can"] = true;
  return out;
}

}  // namespace

std::string answer_share_route() {
  return dumps(share_route());
}

}  // namespace zelto::bridge

// Chat channels: the Slack and Microsoft Teams channels that get the
// system's messages (incoming webhooks), their routes by portfolio and by
// property, and posting to them.
//
//   Json rec = prefs(data);                             // chat.json, normalised
//   add_channel(data, "slack", "#seo", address);         // test message, then kept
//   Json sent = send(data, "crawls", title, lines, "shop.test", runs);
//
// chat.json in the data folder holds the channels and routes, never an
// address: each channel's webhook address is a secret item of its own in
// the secret store. For tests and development a key file named by
// ZELTO_CHAT_KEYFILE takes the store's place (keyfile.h), and a variable
// ZELTO_CHAT_<ID> overrides one channel's address. Posts go to http(s) only,
// follow no redirect, and no text made here names an address.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "core/webhook_address.h"

namespace zelto::chat {

namespace fs = std::filesystem;

struct Service {
  std::string_view key, name, account, label;
};
// The services in their order, with the secret item of each first channel.
inline constexpr Service ITEMS[] = {
    {"slack", "Slack", "zelto-slack-webhook", "Zelto Slack webhook"},
    {"teams", "Microsoft Teams", "zelto-teams-webhook", "Zelto Microsoft Teams webhook"},
};
inline constexpr std::string_view KINDS[] = {"alerts", "crawls"};
inline constexpr std::string_view USER_AGENT = "Zelto SEO Platform (+https://zelto.app)";
inline constexpr std::string_view CARD_SCHEMA =
    "http://adaptivecards.io/schemas/adaptive-card.json";
inline constexpr double POST_WAIT = 15;
inline constexpr std::size_t SLACK_TEXT = 3000;

// A request the user must change: the message is the command's error text.
class Refusal : public Error {
 public:
  using Error::Error;
};

// The display name of a service key; throws Error for any other key.
std::string display_name(std::string_view service);
// Present and none of null, false, 0, "", [] or {}.
bool is_set(const Json& v);

// ---- chat.json ----
Json prefs(const fs::path& data);
Json prefs_put(const fs::path& data, const Json& p);
void save(const fs::path& data, const Json& cur);

// ---- routes ----
Json targets(const fs::path& data, const std::string& host,
             const std::optional<fs::path>& runs = std::nullopt);

// ---- addresses ----
// The shape a channel's address must have (core/webhook_address.h).
using zelto::webhook_ok;
std::string item_of(std::string_view cid);
// The channel's address as kept: its variable ZELTO_CHAT_<ID> when present
// (even empty), else the key file's entry when a key file is in force, else
// the secret store's; "" when none is kept.
std::string url_of(std::string_view cid);

// ---- messages ----
std::string slack_esc(std::string_view s);
// An escaped Slack text cut to n code points, never inside an entity.
std::string slack_cut(const std::string& escaped, std::size_t n);
Json payload(std::string_view service, const std::string& title,
             const std::vector<std::string>& lines);
// {"ok", "status"?, "error"?}. Throws Error for an address that is not http(s).
Json post(std::string_view service, const std::string& title, const std::vector<std::string>& lines,
          const std::optional<std::string>& url = std::nullopt);

// ---- channels ----
Json add_channel(const fs::path& data, const std::string& service, const std::string& name,
                 const std::string& url);
Json remove_channel(const fs::path& data, const std::string& cid);

// ---- sending ----
Json send(const fs::path& data, const std::string& kind, const std::string& title,
          const std::vector<std::string>& lines, const std::string& host = "",
          const std::optional<fs::path>& runs = std::nullopt);
// The crawl end message of a run list entry ({state, host, urls, html200,
// findings, open, left, partial, checks_ran, access, stopped_stage, opts,
// label}): its title and lines. A crawl whose checks did not run counts no
// flags; one its kept URL limit ended promises no fetch of its queue.
std::pair<std::string, std::vector<std::string>> crawl_lines(const Json& c);

}  // namespace zelto::chat

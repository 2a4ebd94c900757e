// One chat message to one channel: the Slack or Teams body, the post, and
// a result whose error texts the user reads as they stand.
#include "chat.h"
#include "core/http.h"
#include "core/text.h"

namespace zelto::chat {

namespace {

// Builds the JSON body for one service, sends it with a single POST and turns the answer into a
// small record. payload makes the body, and slack_esc and slack_cut keep Slack's markup intact
// inside it. A 2xx status gives "ok" true; other statuses go through answer_error, which picks the
// most telling sentence from the status and the error code in the body. Network failures also come
// back as records, but an address that is not http or https is thrown as an Error, so callers need
// to handle both.
constexpr std::size_t kKept = 2000, kShown = 200;

struct Hint {
  std::string_view code, text;
};
constexpr Hint kTeamsHints[] = {
    {"WorkflowNotFound",
     "the workflow no longer exists. Create it again in Teams, Workflows, then paste its new URL."},
    {"DirectApiAuthorizationRequired",
     "this workflow only accepts signed requests. Create it from the Send webhook alerts to a "
     "channel template, which accepts anyone with the link."},
};
constexpr std::string_view kTurnedOff =
    ". In Teams, open Workflows, find the Zelto workflow and turn it on. If it stays suspended, "
    "your organization's Power Automate policy blocks it: ask your Microsoft 365 admin, or use "
    "Send webhook alerts to a chat.";

std::string status_text(int status) {
  switch (status) {
    case 404:
      return "The webhook no longer exists: it was removed or the channel was deleted.";
    case 403:
      return "The webhook refused the message (no access).";
    case 410:
      return "The webhook was turned off.";
    default:
      // A redirect is not followed: it could carry the message elsewhere.
      if (status >= 300 && status < 400) {
        return "The webhook sent the message to another address, which Zelto does not follow; "
               "set the channel's current address.";
      }
      return "";
  }
}

// Gives the "code" inside the answer's "error" object, or an empty text when the answer is not
// JSON of that shape. A code that is not a text is written as JSON, so 42 becomes "42". The caller
// passes text already cut to kKept bytes, and a JSON answer cut midway no longer parses and counts
// as having no code.
std::string error_code(const std::string& said) {
  try {
    Json j = loads(said);
    if (!j.is_object() || !j.contains("error") || !j["error"].is_object() || j["error"].empty()) {
      return "";
    }
    // The conditional makes a new Json in both cases, and binding it to a const reference keeps it
    // alive to the end of the block.
    const Json& code = j["error"].contains("code") ? j["error"]["code"] : Json();
    if (!is_set(code)) return "";
    return code.is_string() ? code.get<std::string>() : code.dump();
  } catch (const std::exception&) {
    return "";
  }
}

std::string answer_error(std::string_view service, int status, const std::string& body) {
  // The cut counts bytes and may split a character, so the repair has to come after it.
  std::string said = strip(repair_utf8(body.substr(0, kKept)));
  std::string why = status_text(status);
  std::string code = error_code(said);
  if (service == "teams" && !code.empty()) {
    std::string hint;
    if (code == "WorkflowTriggerIsNotEnabled") {
      hint = "the workflow is turned off" +
             std::string(said.find("Suspended") != std::string::npos ? " (suspended)" : "") +
             std::string(kTurnedOff);
    }
    for (const auto& h : kTeamsHints)
      if (h.code == code) hint = h.text;
    // A Teams code without a hint falls back to the status sentence, and to the bare code only if
    // there is none: code "Foo" with 404 reads as the 404 sentence, with 400 as "code Foo.".
    if (hint.empty()) hint = why.empty() ? "code " + code + "." : why;
    why = hint;
  }
  // The raw answer is quoted only when it held no code and the status has no sentence: a 400 with
  // the body "invalid_payload" ends in "answered 400 (invalid_payload)".
  std::string detail = code.empty() ? first_code_points(said, kShown) : "";
  std::string text = display_name(service) + " answered " + std::to_string(status);
  if (!why.empty()) return text + ": " + why;
  if (!detail.empty()) return text + " (" + detail + ")";
  return text;
}

bool web_address(const std::string& address) {
  std::string low = ascii_lower(address.substr(0, 8));
  return low.starts_with("http://") || low.starts_with("https://");
}

}  // namespace

// An escaped Slack text cut to n code points, never inside an entity.
std::string slack_cut(const std::string& escaped, std::size_t n) {
  std::string out = first_code_points(escaped, n);
  // In escaped text every "&" opens an entity that ends in ";", so only the last "&" can be left
  // open. "a &amp; b" cut to 5 is "a &am", which has no ";" after its "&" and shrinks to "a ".
  // Unescaped input would lose text after a plain "&".
  auto amp = out.rfind('&');
  if (amp != std::string::npos && out.find(';', amp) == std::string::npos) out.resize(amp);
  return out;
}

std::string slack_esc(std::string_view s) {
  std::string out;
  // One pass over the source characters means the "&" of an entity just written is not escaped
  // again.
  for (char c : s) {
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else {
      out += c;
    }
  }
  return out;
}

Json payload(std::string_view service, const std::string& title,
             const std::vector<std::string>& lines) {
  if (service == "slack") {
    // Slack reads <...> in any text it shows, notifications included, so the
    // plain text is escaped as well.
    std::string text = title + (lines.empty() ? "" : ": " + lines.front());
    // The stars that make the title bold are added after escaping, and the cut to SLACK_TEXT below
    // comes last, because escaping lengthens the text: one "&" becomes five characters.
    std::string marked = "*" + slack_esc(title) + "*";
    for (const auto& l : lines) marked += "\n" + slack_esc(l);
    return {
        {"text", slack_esc(text)},
        {"blocks",
         Json::array({{{"type", "section"},
                       {"text", {{"type", "mrkdwn"}, {"text", slack_cut(marked, SLACK_TEXT)}}}}})}};
  }
  // Any service other than "slack" gets the Teams message, an adaptive card with one text block
  // for the title and one for each line.
  Json body = Json::array();
  body.push_back({{"type", "TextBlock"}, {"text", title}, {"weight", "Bolder"}, {"wrap", true}});
  for (const auto& l : lines) {
    body.push_back({{"type", "TextBlock"}, {"text", l}, {"wrap", true}, {"spacing", "Small"}});
  }
  Json card = {
      {"$schema", CARD_SCHEMA}, {"type", "AdaptiveCard"}, {"version", "1.4"}, {"body", body}};
  return {{"type", "message"},
          {"attachments", Json::array({{{"contentType", "application/vnd.microsoft.card.adaptive"},
                                        {"contentUrl", nullptr},
                                        {"content", card}}})}};
}

Json post(std::string_view service, const std::string& title, const std::vector<std::string>& lines,
          const std::optional<std::string>& url) {
  // Only an absent url looks up the stored address. A url that is given but empty skips the lookup
  // and ends as "not connected".
  std::string address = url ? *url : url_of(service);
  if (address.empty()) return {{"ok", false}, {"error", "not connected"}};
  if (!web_address(address)) {
    throw Error("The " + display_name(service) +
                " webhook address is not an http or https address; set it again.");
  }
  http::Request req;
  req.method = "POST";
  req.url = address;
  req.headers.set("Content-Type", "application/json");
  req.headers.set("User-Agent", std::string(USER_AGENT));
  req.body = dumps(payload(service, title, lines));
  // With redirects off, a 3xx arrives as an ordinary response and gets its own sentence from
  // status_text.
  req.follow_redirects = false;
  req.timeout = POST_WAIT * 4;
  req.idle_timeout = POST_WAIT;
  // Error texts use no more than the first kKept bytes, so an answer cut at 1 MiB loses nothing
  // that would be shown.
  req.max_body = 1 << 20;
  req.truncate_body = true;
  try {
    http::CurlClient client;
    http::Response r = client.send(req);
    if (r.status >= 200 && r.status < 300) return {{"ok", true}, {"status", r.status}};
    return {
        {"ok", false}, {"status", r.status}, {"error", answer_error(service, r.status, r.body)}};
  } catch (const http::RequestError& e) {
    return {{"ok", false},
            {"error", display_name(service) + " could not be reached (" + e.kind() + ")."}};
  }
}

}  // namespace zelto::chat

// Secret masking of logged text.
//
// A secret is recognised by the name it travels under (a header, a query
// parameter, a configuration or JSON key), by the word that introduces it
// (bearer, basic, token), by its place in a URL (the password before "@")
// by the published forms of common service keys, and by its place after "#"
// in a share link's viewer address (<base>/v/<id>#<key>). There is no list of
// secret values: a secret in none of these shapes is written unchanged.
//
// Every rule keeps the name or separator and accepts "[masked]" as a value,
// or cannot match "[masked]" at all, so masking twice gives what masking
// once gave:
//   Authorization: Bearer abc.def.ghi   ->  Authorization: [masked]
//   https://ann:hunter2@example.com/   ->  https://ann:[masked]@example.com/
//   /feed?api_key=123456&page=2         ->  /feed?api_key=[masked]&page=2
//
// Besides the header names of the secret-headers rule, the HTTP message
// signature headers (Signature, Signature-Input, Signature-Agent) are masked
// whole, and so is any header name registered with mask_header_name, such
// as the name a site chose for the crawler's allow-list header.
#include <memory>
#include <shared_mutex>

#include "core/errors.h"
#include "core/regex.h"
#include "core/text.h"
#include "runlog.h"

namespace zelto::runlog {
namespace {

// The names under which secrets travel, spliced into rules 4 and 5.
const std::string SECRET_NAMES =
    "(?:api[_-]?key|apikey|access[_-]?key|secret(?:[_-]?key)?|client[_-]?secret|password|passwd|"
    "pwd|pass|token|access[_-]?token|refresh[_-]?token|id[_-]?token|auth(?:orization)?|bearer|"
    "session(?:[_-]?id)?|sid|cookie|signature|sig|private[_-]?key|credentials?|x-api-key|"
    "x-zelto-allow)";

// Header names whose whole value is a secret.
const std::string SECRET_HEADERS =
    "(?:proxy-)?authorization|cookie|set-cookie|x-api-key|x-auth-token|x-zelto-allow|"
    "signature-input|signature-agent|signature";

// Known key and token forms, tried in this order at each position:
// Anthropic, OpenAI, Google API, GitHub, Slack, Stripe, AWS access key id,
// JSON web token, Google OAuth access token, this system's own tokens.
const std::string KEY_FORMS = R"(\b(?:sk-ant-[A-Za-z0-9_-]{8,})"
                              R"(|sk-(?:proj-)?[A-Za-z0-9_-]{16,})"
                              R"(|AIza[A-Za-z0-9_-]{20,})"
                              R"(|gh[pousr]_[A-Za-z0-9]{20,})"
                              R"(|xox[baprs]-[A-Za-z0-9-]{10,})"
                              R"(|(?:sk|pk|rk)_(?:live|test)_[A-Za-z0-9]{10,})"
                              R"(|AKIA[A-Z0-9]{16}\b)"
                              R"(|eyJ[A-Za-z0-9_-]{8,}\.eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})"
                              R"(|ya29\.[A-Za-z0-9_-]{20,})"
                              R"(|zelto_[A-Za-z0-9_-]{40,}))";

using Build = std::string (*)(const Match&);

struct Rule {
  Regex pattern;
  Build build;
};

std::string header_pattern(const std::string& extra) {
  return R"((?i)\b()" + SECRET_HEADERS + extra + R"()(\s*[:=]\s*)([^\r\n]+))";
}

std::string keep_name(const Match& m) {
  return m.group(1) + m.group(2) + std::string(MASK);
}
std::string auth_word(const Match& m) {
  return m.group(1) + " " + std::string(MASK);
}
std::string url_login(const Match& m) {
  return m.group(1) + m.group(2) + ":" + std::string(MASK) + "@";
}
std::string query_value(const Match& m) {
  return m.group(1) + "=" + std::string(MASK);
}
std::string whole(const Match&) {
  return std::string(MASK);
}
std::string link_key(const Match& m) {
  return m.group(1) + "#" + std::string(MASK);
}

struct Rules {
  std::vector<Rule> list;
};

std::shared_ptr<const Rules> build_rules(const std::string& extra_headers) {
  auto rules = std::make_shared<Rules>();
  rules->list.push_back({Regex(header_pattern(extra_headers)), keep_name});
  rules->list.push_back(
      {Regex(R"((?i)\b(bearer|basic|token)\s+[A-Za-z0-9._~+/=-]{8,})"), auth_word});
  rules->list.push_back(
      {Regex(R"((?i)\b([a-z][a-z0-9+.-]*://)([^/\s:@]+):([^/\s@]+)@)"), url_login});
  rules->list.push_back({Regex(R"((?i)([?&;])" + SECRET_NAMES + R"()=([^&#\s"']+))"), query_value});
  rules->list.push_back(
      {Regex(R"((?i)(["']?\b)" + SECRET_NAMES + R"(\b["']?\s*[:=]\s*)(["']?)([^\s"',;}&]{4,}))"),
       keep_name});
  rules->list.push_back({Regex(KEY_FORMS), whole});
  // The key of a share link rides after "#" in its viewer address.
  rules->list.push_back(
      {Regex(R"((?i)(\b[a-z][a-z0-9+.-]*://[^\s#"'<>]*/v/[A-Za-z0-9_-]+)#([A-Za-z0-9_\[\]-]+))"),
       link_key});
  return rules;
}

std::string extra_headers;  // "|name|name" of registered header names

// The lock and the rules are never destroyed: lines written by exit
// handlers and static destructors are still masked on their way to the log.
std::shared_mutex& rules_lock() {
  static auto* lock = new std::shared_mutex;
  return *lock;
}

std::shared_ptr<const Rules>& rules_slot() {
  static auto* rules = new std::shared_ptr<const Rules>(build_rules(""));
  return *rules;
}

std::shared_ptr<const Rules> current_rules() {
  std::shared_lock guard(rules_lock());
  return rules_slot();
}

std::string apply_rule(const Rule& rule, const std::string& text) {
  std::vector<Match> found = rule.pattern.finditer(text);
  if (found.empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const Match& m : found) {
    out.append(text, at, m.start() - at);
    out += rule.build(m);
    at = m.end();
  }
  out.append(text, at, std::string::npos);
  return out;
}

bool is_header_token(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              std::string_view("!#$%&'*+.^_`|~-").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string mask(std::string_view line) {
  std::shared_ptr<const Rules> rules = current_rules();
  std::string text = repair_utf8(line);
  for (const Rule& rule : rules->list) text = apply_rule(rule, text);
  return text;
}

void mask_header_name(std::string_view name) {
  if (!is_header_token(name)) {
    throw Error("The header name \"" + std::string(name) +
                "\" is not a valid HTTP header name; use letters, digits and hyphens only.");
  }
  std::unique_lock guard(rules_lock());
  std::string piece = "|" + regex_escape(ascii_lower(name));
  if (extra_headers.find(piece + "|") != std::string::npos || extra_headers.ends_with(piece)) {
    return;
  }
  extra_headers += piece;
  rules_slot() = build_rules(extra_headers);
}

}  // namespace zelto::runlog

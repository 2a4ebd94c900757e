// Ticket bases: the stable file-name base of a ticket, from its key (a head,
// "|" and a page group). Keys made only of safe characters keep their
// letters; others become head, slug of the group and a short hash of it.
#include "core/digest.h"
#include "core/regex.h"
#include "templates.h"

namespace zelto::templates {

namespace {

const Regex& safe() {
  static const Regex rx(R"([A-Za-z0-9._-]+)");
  return rx;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string trim(std::string text, char c) {
  auto a = text.find_first_not_of(c);
  if (a == std::string::npos) return "";
  return text.substr(a, text.find_last_not_of(c) - a + 1);
}

// Runs of characters outside the safe set become one "-"; "-" at the ends go.
std::string clean(const std::string& text) {
  static const Regex other(R"([^A-Za-z0-9._-]+)");
  return trim(other.sub("-", text), '-');
}

std::string slug_of(const std::string& group) {
  std::string s = group;
  replace_all(s, "{n}", "n");
  replace_all(s, "*", "x");
  replace_all(s, "?", "-q");
  s = trim(s, '/');
  replace_all(s, "/", "-");
  if (s.empty()) s = "home";
  s = clean(s);
  return s.substr(0, 80);  // the slug is ASCII by now
}

}  // namespace

std::string ticket_base(std::string_view key) {
  std::string quick(key);
  replace_all(quick, "|", "_");
  if (safe().fullmatch(quick)) return quick;
  auto bar = key.find('|');
  std::string head(key.substr(0, bar));
  std::string group = bar == std::string_view::npos ? "" : std::string(key.substr(bar + 1));
  // A head with other characters (an alert rule's name) is cleaned like the
  // slug, so a base never holds a "/".
  if (!head.empty() && !safe().fullmatch(head)) head = clean(head);
  return head + "_" + slug_of(group) + "-" + sha1_hex(group).substr(0, 6);
}

}  // namespace zelto::templates

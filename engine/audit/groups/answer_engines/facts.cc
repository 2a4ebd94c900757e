// CO-041: phone numbers and e-mail addresses that the answers' sentences
// naming the brand give and that no stored page of the site holds.
#include <algorithm>
#include <set>

#include "answer_engines.h"
#include "core/text.h"

namespace zelto::checks::answer_engines {

namespace {

constexpr std::size_t SCANNED_PAGES = 5000;
constexpr std::size_t PHONE_DIGITS = 10;
constexpr std::size_t PROMPT_CHARS = 60;

const Regex& phone_pattern() {
  static const Regex r("\\+?\\d[\\d ().-]{8,}\\d");
  return r;
}
const Regex& mail_pattern() {
  static const Regex r("[\\w.+-]+@[\\w-]+\\.[\\w.]+");
  return r;
}
const Regex& sentence_boundary() {
  static const Regex r("(?<=[.!?])\\s+|\\n");
  return r;
}

// Each phone number as its last ten digits (fewer when it has fewer).
std::set<std::string> phones(std::string_view text) {
  static const Regex NON_DIGIT("\\D");
  std::set<std::string> out;
  for (const auto& m : phone_pattern().finditer(text)) {
    std::u32string digits = to_u32(NON_DIGIT.sub("", m.group()));
    if (digits.size() > PHONE_DIGITS) digits = digits.substr(digits.size() - PHONE_DIGITS);
    out.insert(from_u32(digits));
  }
  return out;
}

std::set<std::string> mails(std::string_view text) {
  std::set<std::string> out;
  for (auto& m : mail_pattern().findall(lower(text))) out.insert(std::move(m));
  return out;
}

}  // namespace

Final co041(Intake& in) {
  std::vector<std::string> pages(in.c.html().begin(), in.c.html().end());
  if (pages.size() > SCANNED_PAGES) pages.resize(SCANNED_PAGES);
  std::set<std::string> site_phones, site_mails;
  for (const auto& u : pages) {
    auto body = in.c.raw(u);
    std::string text = body ? repair_utf8(*body) : std::string();
    in.c.drop(u);
    site_phones.merge(phones(text));
    site_mails.merge(mails(text));
  }
  std::vector<std::pair<std::string, const Json*>> sorted;
  for (const auto& [key, row] : in.ans) sorted.emplace_back(key, &row);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Finding> found;
  for (const auto& [key, row] : sorted) {
    if (!in.mention(*row)) continue;
    std::string said;
    for (const auto& piece : sentence_boundary().split(text_of(*row, "text"))) {
      if (in.names(piece)) said += (said.empty() ? "" : " ") + piece;
    }
    std::vector<std::string> bad;
    for (const auto& p : phones(said)) {
      if (!site_phones.count(p) && code_points(p) == PHONE_DIGITS) bad.push_back("phone " + p);
    }
    for (const auto& m : mails(said)) {
      if (!site_mails.count(m) && m.find(in.host) != std::string::npos)
        bad.push_back("e-mail " + m);
    }
    if (bad.empty()) continue;
    std::string e = text_of(*row, "engine") + " answer to \"" +
                    first_code_points(text_of(*row, "prompt"), PROMPT_CHARS) + "\" gives ";
    for (std::size_t i = 0; i < bad.size(); ++i) e += (i ? ", " : "") + bad[i];
    found.push_back({in.home, e + ", which the site does not show"});
  }
  return Final{found, in.n, 0,
               in.needs +
                   "; facts read: phone numbers and e-mail addresses in a sentence that names the "
                   "brand"};
}

}  // namespace zelto::checks::answer_engines

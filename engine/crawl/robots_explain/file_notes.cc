// After the walk: the warning on a group that drops the * group's Disallow
// rules, and the notes on the file as a whole.
//
// A crawler obeys one group only, so
//   User-agent: *            User-agent: Googlebot
//   Disallow: /private       Disallow: /tmp
// lets Googlebot into /private: its group replaces the * group.
#include <algorithm>
#include <set>

#include "core/numbers.h"
#include "core/text.h"
#include "crawl/robots/robots.h"
#include "walk.h"

namespace zelto::robots_explain {

namespace {

constexpr std::size_t MAX_BYTES = 500 * 1024;
// The most paths a group warning spells out; with five or more missing, the rest become "and
// more".
constexpr std::size_t NAMED_MISSES = 4;

// Disallow values as written in the file, in file order and with duplicates kept. A null list,
// which is what group() gives for a token without a group, yields an empty result, so callers need
// not test for it.
std::vector<std::string> disallows(const robots::RuleList* rules) {
  std::vector<std::string> out;
  if (!rules) return out;
  rules->each([&](const robots::Rule& rule) {
    if (rule.directive == "disallow") out.push_back(rule.value);
  });
  return out;
}

Json file_note(std::string_view tone, std::string say) {
  Json note = Json::object();
  note["tone"] = std::string(tone);
  note["say"] = std::move(say);
  return note;
}

// The status as a whole number when its text is nothing but digits.
std::optional<long long> code_of(const Json& status) {
  // Accepts the status as a string or as an integer and puts both through the same digit test. A
  // negative number fails on its minus sign, and any other JSON type gives no code.
  std::string text;
  if (status.is_string()) {
    text = status.get<std::string>();
  } else if (status.is_number_integer()) {
    text = dumps(status);
  } else {
    return std::nullopt;
  }
  // Eighteen digits always fit in a long long, so the stoll below cannot throw for range; the
  // digit test rules out its other failure.
  if (text.empty() || text.size() > 18 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stoll(text);
}

std::string no_sitemap_line(const Prepared& p) {
  std::string say = "No Sitemap line. Declaring the sitemap here lets every crawler find it";
  if (p.sitemaps.empty()) return say + ".";
  std::vector<std::string> found;
  for (const auto& [address, got] : p.sitemaps.items()) found.push_back(address);
  // Sorting before the cut makes the choice repeatable: with three addresses found, the first two
  // in byte order are named.
  std::sort(found.begin(), found.end());
  // The min keeps resize from growing the list, which would add an empty address when only one was
  // found.
  found.resize(std::min<std::size_t>(found.size(), 2));
  std::string listed;
  for (const std::string& address : found) listed += (listed.empty() ? "" : ", ") + address;
  return say + ": this crawl found " + listed + " by trying the usual address.";
}

}  // namespace

// Changes the notes already in w.out_lines, so it has to run after walk_lines has filled them and
// before explain moves them into the result.
void group_pass(const Prepared& p, Walk& w) {
  if (p.raw.empty()) return;
  const std::vector<std::string> star = disallows(p.rules.group("*"));
  if (star.empty()) return;
  for (Json& note : w.out_lines) {
    // Only notes whose "group" holds exactly one token are considered; a note naming several
    // agents is left as it is.
    if (!note.contains("group") || note["group"].size() != 1) continue;
    const std::string entry = note["group"][0].get<std::string>();
    if (entry == "*") continue;
    const std::vector<std::string> own = disallows(p.rules.group(entry));
    const std::set<std::string> mine(own.begin(), own.end());
    std::vector<std::string> miss;
    // Values are compared as text. With * disallowing /a and /b and this group disallowing /b and
    // /c, only /a is missing; the extra /c plays no part.
    for (const std::string& path : star)
      if (!mine.count(path)) miss.push_back(path);
    if (miss.empty()) continue;
    std::string named;
    for (std::size_t i = 0; i < miss.size() && i < NAMED_MISSES; ++i)
      named += (i ? ", " : "") + miss[i];
    if (miss.size() > NAMED_MISSES) named += " and more";
    // The warning is added to the end of the note's existing sentence, while the tone is
    // overwritten, so whatever tone the walk gave is replaced by "warn".
    note["say"] = note["say"].get<std::string>() +
                  " This group replaces the * group for its crawlers: the * group's Disallow " +
                  named + " does not apply to them. Repeat it here if they should not fetch it.";
    note["tone"] = "warn";
  }
}

Json file_notes(const Input& in, const Prepared& p, const Walk& w) {
  Json file = Json::array();
  const std::optional<long long> code = code_of(in.status);
  const std::size_t bytes = p.raw.size();
  // This test comes first because prepare leaves raw empty for an unavailable file, and the later
  // branches would judge it by its status alone. At most one branch of this chain adds a note; a
  // 503 with no text, for example, adds none.
  if (p.unavailable) {
    const std::string text = in.text.value_or("");
    const std::u32string chars = to_u32(text);
    const std::size_t cut = robots::UNAVAILABLE.size();
    // The reason is what follows the stored prefix. When nothing follows it, the reason is empty
    // and the parentheses in the note stay empty.
    const std::string reason = strip(chars.size() > cut ? from_u32(chars.substr(cut)) : "");
    file.push_back(file_note("bad", "robots.txt could not be read (" + reason +
                                        "). Google treats the whole site as disallowed while "
                                        "it stays so."));
  } else if (code && *code >= 400 && *code < 500 && *code != 429) {
    file.push_back(file_note("info", "No robots.txt: it answers " + std::to_string(*code) +
                                         ". Crawlers may fetch every URL."));
  } else if ((code && *code == 200) || !p.raw.empty()) {
    file.push_back(file_note(
        "ok", "robots.txt answers 200: " + format_thousands(static_cast<std::int64_t>(w.lines)) +
                  " lines, " + format_thousands(static_cast<std::int64_t>(bytes)) + " bytes."));
  }
  if (bytes > MAX_BYTES)
    file.push_back(file_note(
        "bad", "Larger than 500 KiB: Google reads the first 500 KiB and ignores the rest."));
  if (!p.raw.empty() && w.declared.empty()) file.push_back(file_note("warn", no_sitemap_line(p)));
  std::size_t fixes = 0;
  // Counts line notes with a non-empty "fix"; the contains test comes first because not every note
  // need have that key.
  for (const Json& note : w.out_lines)
    if (note.contains("fix") && !note["fix"].get<std::string>().empty()) ++fixes;
  if (fixes) {
    const bool one = fixes == 1;
    file.push_back(file_note("bad", std::to_string(fixes) + " sitemap address" +
                                        (one ? " is" : "es are") +
                                        " not a full URL, so crawlers cannot use " +
                                        (one ? "it" : "them") + ". The fix is in the line."));
  }
  // Like the missing Sitemap note, this needs a non-empty file, so a site without a robots.txt
  // does not get a remark about groups.
  if (!p.raw.empty() && !p.rules.group("*"))
    file.push_back(file_note("info",
                             // clang-format off
                             "No group for every crawler (User-agent: *): a crawler not named here may fetch everything."));
  // clang-format on
  return file;
}

}  // namespace zelto::robots_explain

// One ticket record: kind and priority from the severity, the raise from
// the visitors, the summary and the description.
#include <algorithm>
#include <optional>

#include "core/numbers.h"
#include "core/text.h"
#include "crawl/templates/templates.h"
#include "tickets.h"

namespace zelto::tickets {

namespace {

struct SeverityRow {
  std::string_view severity, kind, priority;
};
// A severity outside this table matches no row, and make_ticket then keeps its starting values,
// Fix and High.
constexpr SeverityRow SEVERITIES[] = {{"fail", "Fix", "High"},
                                      {"review", "Review", "Medium"},
                                      {"advisory", "Review", "Low"},
                                      {"optional", "Optional", "Low"}};
// One step up per entry. High maps to itself, so a ticket already at the top stays there.
constexpr std::pair<std::string_view, std::string_view> UP[] = {
    {"Low", "Medium"}, {"Medium", "High"}, {"High", "High"}};
constexpr std::size_t SAMPLES = 3;

// Rounds to a whole number before formatting, with ties going to the even neighbour: 2.5 becomes 2
// and 3.5 becomes 4.
std::string grouped(double v) {
  return format_thousands(static_cast<std::int64_t>(round_half_even(v)));
}

// Anything but a JSON number counts as 0, so a figure of another type drops out of the text
// instead of throwing.
double number_of(const Json& v) {
  return v.is_number() ? v.get<double>() : 0;
}

// The library's two texts of a check, when its entry holds both; an entry
// without one of them reads as no entry, so the ticket is still written.
std::optional<std::pair<std::string, std::string>> library_texts(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  auto means = entry.find("means"), fix = entry.find("fix");
  if (means == entry.end() || fix == entry.end() || !means->is_string() || !fix->is_string()) {
    return std::nullopt;
  }
  return std::make_pair(means->get<std::string>(), fix->get<std::string>());
}

// Reads check, group and base from t, so the caller must have set those three before this runs.
std::string description(const Ticket& t, const Finds& sorted, const Definition& def,
                        const Json& entry, const RunValues& run, const Evidence& e) {
  auto texts = library_texts(entry);
  bool has_entry = texts.has_value();
  // Samples are the first findings in sorted order, at most three: 2 findings print "2 of 2", 50
  // print "3 of 50".
  std::size_t n = sorted.size(), shown = std::min(n, SAMPLES);
  std::string samples;
  for (std::size_t i = 0; i < shown; ++i) {
    // The std::string around the dash makes this a string concatenation; two bare literals could
    // not be added.
    samples += (i ? "\n" : "") + std::string("- ") + sorted.url(i) + ": " + sorted.evidence(i);
  }
  // The closing condition comes from the first source that has one: the fixed sentence when
  // library texts exist, else the definition's accept text, else a pointer to the rule.
  std::string done = has_entry ? "The check reports no flag on these URLs."
                               : (def.accept.empty() ? "See the rule." : def.accept);
  std::string how = "Re-run the check " + t.check + " on the next crawl of " + run.site +
                    "; the ticket closes itself when 0 URLs of the " + t.group +
                    " template are affected.";
  std::string d = "*The rule:* " + def.title + "\n" + def.accept + "\n\n";
  if (has_entry) {
    d += "*What this usually means:* " + texts->first + "\n\n*What you could do:* " +
         texts->second + "\n\n";
  }
  d += "*Evidence (" + std::to_string(shown) + " of " + std::to_string(n) + "):*\n" + samples +
       "\n\n*Affected URLs:* " + std::to_string(n) + ", full list attached (" + t.base +
       ".urls.txt)\n\n*Done when:* " + done + "\n\n*How to check:* " + how +
       "\n\n*Owner:* \n\n*Source:* " + def.source;
  if (!run.rendered) {
    d += "\n\n*Crawled:* without page rendering, from the HTML the server sent (D57)";
  }
  double s = number_of(e.seen_s), c = number_of(e.seen_c);
  // Either figure alone opens the section, so pages with citations but no sessions still read "0
  // sessions" before the citations.
  if (s != 0 || c != 0) {
    d += "\n\n*Real visitors (Microsoft Clarity):* " + grouped(s) + " sessions on these URLs";
    if (e.seen_f != 0) d += ", " + std::to_string(e.seen_f) + " with high friction";
    if (c != 0) d += ", " + grouped(c) + " citations in AI answers";
    if (e.by_clarity) d += " (priority raised one level)";
  }
  if (e.org_s != 0 || e.org_k != 0) {
    // The plural is decided on the rounded value, the one printed: 1.4 sessions reads "1 organic
    // session", and 0.4 key events reads "0 key events".
    d += "\n\n*Search visitors (Google Analytics 4):* " + grouped(e.org_s) + " organic session" +
         (round_half_even(e.org_s) == 1 ? "" : "s") + " on these URLs, " + grouped(e.org_k) +
         " key event" + (round_half_even(e.org_k) == 1 ? "" : "s");
    // The priority moves one level even when both sources call for it, so the note is left to the
    // Clarity paragraph if that one has it.
    if (e.by_ga4 && !e.by_clarity) d += " (priority raised one level)";
  }
  d += "\n\n_Automated analysis by Zelto SEO Platform, crawl of " + run.crawled +
       ". Suggestions to review before applying: Zelto sees the pages, not the business behind "
       "them._";
  return d;
}

}  // namespace

// "template" carries the raw key in tpl, not the readable name; group and base are left out along
// with url_list.
Json Ticket::to_json() const {
  Json j = Json::object();
  j["key"] = key;
  j["code"] = code;
  j["check"] = check;
  j["template"] = tpl;
  j["kind"] = kind;
  j["priority"] = priority;
  j["summary"] = summary;
  j["description"] = description;
  j["urls"] = urls;
  j["source"] = source;
  j["visits"] = visits;
  j["cited"] = cited;
  j["sessions"] = sessions;
  j["key_events"] = key_events;
  j["raised"] = raised;
  j["raised_by"] = raised_by;
  return j;
}

Ticket make_ticket(const std::string& key, const Head& g, const Finds& sorted,
                   const Definition& def, const Json& entry, const RunValues& run,
                   const Visitors& visitors) {
  Ticket t;
  t.key = key;
  t.code = run.code;
  t.check = g.check;
  t.tpl = g.tpl;
  // The readable label is used in the text only; tpl keeps the key.
  t.group = g.label.empty() ? g.tpl : g.label;
  t.kind = "Fix";
  t.priority = "High";
  for (const auto& row : SEVERITIES) {
    if (row.severity == g.severity) {
      t.kind = row.kind;
      t.priority = row.priority;
    }
  }
  // The evidence is needed first for the priority and again for the description, so it is summed
  // once here.
  Evidence e = visitors.of(sorted);
  if (e.moved()) {
    for (const auto& [from, to] : UP) {
      if (from == t.priority) {
        t.priority = to;
        // Without this break a raise would run on through the table: Low becomes Medium, which the
        // next entry would match and turn into High.
        break;
      }
    }
  }
  t.base = templates::ticket_base(key);
  std::size_t n = sorted.size();
  // Only the title is cut, to TITLE_CHARS code points, so the group and the URL count after it
  // survive a long title.
  t.summary = (run.code.empty() ? "" : "[" + run.code + "] ") + "[" + g.check + "] " +
              cut_code_points(def.title, TITLE_CHARS) + " on " + t.group + " (" +
              std::to_string(n) + " URL" + (n == 1 ? "" : "s") + ")";
  // Has to follow the lines that set check, group and base, since the description quotes all
  // three.
  t.description = description(t, sorted, def, entry, run, e);
  t.urls = static_cast<std::int64_t>(n);
  t.source = def.source;
  // Visits and cited stay JSON values, so whole sums remain integers in the output, while the GA4
  // sums are doubles and are rounded below.
  t.visits = e.seen_s;
  t.cited = e.seen_c;
  t.sessions = static_cast<std::int64_t>(round_half_even(e.org_s));
  t.key_events = static_cast<std::int64_t>(round_half_even(e.org_k));
  // Tells that visitor evidence called for a raise, which is also true of a ticket that was High
  // from the start.
  t.raised = e.moved();
  if (e.by_clarity) t.raised_by.push_back("clarity");
  if (e.by_ga4) t.raised_by.push_back("ga4");
  return t;
}

Ticket make_ticket(const std::string& key, const Group& g, const Definition& def, const Json& entry,
                   const RunValues& run, const Visitors& visitors) {
  // Sorts a copy, leaving the caller's group in its own order. The copy must outlive the PairFinds
  // below, which holds only a reference to it.
  std::vector<Pair> sorted = g.urls;
  std::sort(sorted.begin(), sorted.end());
  // Group::head() fills no label, so tickets made this way show tpl as their group name.
  Ticket t = make_ticket(key, g.head(), PairFinds(sorted), def, entry, run, visitors);
  for (const auto& p : sorted) t.url_list.push_back(p.first);
  return t;
}

}  // namespace zelto::tickets

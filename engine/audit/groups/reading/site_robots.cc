// The checks that read robots.txt and the AI bot view: the intended
// robots.txt (TE-048), the written AI crawler and training policies
// (TE-003B, TE-009B), AI search crawlers refused by the server (TE-002)
// and key pages closed to Applebot (TE-030).
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "crawl/robots/robots.h"
#include "site.h"

namespace zelto::checks::reading {

namespace {

// Keys are lowercased before the lookup, so entries here must be lower case. Apart from user-agent
// and sitemap, robots_groups drops a key that is not in this set, so a change to such a line does
// not show up in TE-048.
const std::set<std::string> RULE_KEYS = {"allow", "disallow", "crawl-delay", "content-signal"};
// Sitemap lines belong to no agent, so they are kept under this name beside the agent groups and
// compared in the same way.
const std::string SITEMAPS = "(sitemaps)";
constexpr std::size_t kDifferences = 6;
constexpr std::size_t kReason = 80;
constexpr std::size_t kEvidence = 240;

struct Policy {
  std::string id, key, missing;
  bool bing;  // a Bing entry is judged by the key pages' noarchive and nocache
};
const std::vector<Policy> POLICIES = {
    {"TE-003B", "ai_crawlers", "an allow or block choice for each AI crawler and agent", false},
    {"TE-009B", "ai_training", "an allow or block choice for each AI training token", true},
};
const Regex NO_ARCHIVE(R"(\bno(archive|cache)\b)");

// The order matters: te_002 stops at the first refused bot on a page, so when both are refused the
// finding names OAI-SearchBot.
const std::vector<std::string> AI_SEARCH = {"OAI-SearchBot", "PerplexityBot"};
// These must equal the labels in the bot view file exactly, case included; a cell with another
// label is not counted as a refusal.
const std::set<std::string> BLOCKING = {"Refused", "Stopped at a bot check"};
const std::string BOT_VIEW_ABSENT = "the AI bot view (AI bots tab), not run for this crawl";
const std::string BOT_VIEW_READ =
    "the AI bot view: requests from this computer with the crawlers' user agents, not from the "
    "verified crawlers' addresses";

bool allowed(const robots::Robots& r, const std::string& url, const std::string& agent) {
  try {
    return r.allowed(url, agent);
  } catch (const Error&) {
    return true;  // an address that cannot be split is judged by other checks
  }
}

// A crawl with no stored robots_txt gives the same empty text as an empty file, and te_048 then
// compares it as a file without groups.
std::string live_text(Crawl& c) {
  auto it = c.settings().find("robots_txt");
  return it == c.settings().end() ? "" : it->second;
}

}  // namespace

// Maps each lowercased agent name to its rules, written as "key: value". An agent named in two
// separate groups gets the rules of both under one entry, so splitting or joining groups makes no
// difference to the comparison.
std::map<std::string, std::vector<std::string>> robots_groups(const std::string& t) {
  std::map<std::string, std::vector<std::string>> out;
  std::vector<std::string> agents;
  bool fresh = true;
  for (const auto& raw : splitlines(t)) {
    const std::string line = strip(raw.substr(0, raw.find('#')));
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = lower(strip(line.substr(0, colon)));
    const std::string value = strip(line.substr(colon + 1));
    if (key == "user-agent") {
      // fresh stays true through a run of User-agent lines, which share the rules that follow.
      // With A, B, "Disallow: /x", then C, both A and B receive the rule; C arrives after a rule,
      // so the list is cleared and C starts its own group.
      if (!fresh) agents.clear();
      agents.push_back(lower(value));
      // The bare lookup creates the entry, so an agent with no rules still counts as a group in
      // te_048.
      out[agents.back()];
      fresh = true;
    } else if (RULE_KEYS.count(key)) {
      // Rules that come before the first User-agent line find no agents and are dropped. The value
      // keeps its case because robots.txt paths are case-sensitive.
      for (const auto& a : agents) out[a].push_back(key + ": " + value);
      fresh = false;
    } else if (key == "sitemap") {
      // fresh is left alone here, so a Sitemap line between two User-agent lines does not split
      // their group.
      out[SITEMAPS].push_back("sitemap: " + value);
    }
  }
  for (auto& [name, lines] : out) std::sort(lines.begin(), lines.end());
  return out;
}

void te_048(Frame& f) {
  const std::string key = "robots_txt";
  if (auto o = unread_decision(f, key, "the intended robots.txt"))
    return void(f.out["TE-048"] = std::move(*o));
  const Json& want_text = f.d.at(key);
  // A null that gets this far is accepted and compared below as an empty file.
  if (!want_text.is_string() && !want_text.is_null())
    return void(f.out["TE-048"] =
                    bad_decision(f, key, "the whole intended robots.txt as one text"));
  const std::string live = live_text(f.c);
  // The stored text can be a fetch error instead of a file. Parsed as rules it would yield no
  // groups, and each intended group would be reported as missing. The 12 below is the length of
  // "unavailable:".
  if (live.rfind("unavailable:", 0) == 0)
    return void(f.out["TE-048"] = Final{{},
                                        0,
                                        1,
                                        "the live robots.txt (it could not be fetched: " +
                                            cut(strip(live.substr(12)), kReason) + ")"});
  const auto want = robots_groups(want_text.is_string() ? want_text.get<std::string>() : "");
  const auto have = robots_groups(live);
  // The union catches groups found on one side only. The set is sorted and "(" comes before "*"
  // and letters, so sitemap differences usually lead the list and stay within the kDifferences
  // shown.
  std::set<std::string> names;
  for (const auto& [n, l] : want) names.insert(n);
  for (const auto& [n, l] : have) names.insert(n);
  std::vector<std::string> diffs;
  for (const auto& n : names) {
    auto h = have.find(n);
    auto w = want.find(n);
    if (h == have.end()) {
      diffs.push_back("no group for " + n);
    } else if (w == want.end()) {
      diffs.push_back("an unexpected group for " + n);
    } else {
      auto in = [](const std::vector<std::string>& v, const std::string& x) {
        return std::find(v.begin(), v.end(), x) != v.end();
      };
      // Both directions are needed: live "disallow: /a" against intended "disallow: /b" gives two
      // differences, the extra line and the missing one.
      for (const auto& l : h->second)
        if (!in(w->second, l)) diffs.push_back(n + ": " + l);
      for (const auto& l : w->second)
        if (!in(h->second, l)) diffs.push_back(n + ": missing " + l);
    }
  }
  Final o{{},
          1,
          0,
          "the live robots.txt of the start host + the intended one (decisions.json), compared "
          "group by group; other hosts are not fetched"};
  if (!diffs.empty()) {
    std::string ev = "the live robots.txt differs from the intended file: ";
    for (std::size_t k = 0; k < diffs.size() && k < kDifferences; ++k)
      ev += (k ? "; " : "") + diffs[k];
    o.findings.push_back({f.robots, ev, std::nullopt});
  }
  f.out["TE-048"] = std::move(o);
}

void ai_policies(Frame& f) {
  for (const auto& row : POLICIES) {
    if (auto o = unread_decision(f, row.key, row.missing)) {
      f.out[row.id] = std::move(*o);
      continue;
    }
    const Json& policy = f.d.at(row.key);
    if (!policy.is_object()) {
      f.out[row.id] = bad_decision(
          f, row.key, "an object naming each agent or token with \"allow\" or \"block\"");
      continue;
    }
    // The pointers refer to values inside f.d, so nothing is copied. Sorting by name keeps the
    // evidence in the same order however the policy was written.
    std::vector<std::pair<std::string, const Json*>> entries;
    for (const auto& [name, v] : policy.items()) entries.emplace_back(name, &v);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> mismatches;
    for (const auto& [name, v] : entries) {
      // wanted keeps the policy's own spelling for the message, while want is lowercased so that
      // "Block" equals "block".
      const std::string wanted = plain(*v);
      const std::string want = lower(wanted);
      if (row.bing && BING_TOKENS.count(lower(name))) {
        std::size_t hits = 0;
        for (const auto& u : f.keys) hits += NO_ARCHIVE.test(directive_text(f.c, u)) ? 1 : 0;
        // With 5 key pages, 0 hits is "allow", 5 is "block" and 2 is "partly block", which matches
        // neither plain choice. Zero is tested first, so an empty page list reads as "allow".
        const std::string state = hits == 0               ? "allow"
                                  : hits == f.keys.size() ? "block"
                                                          : "partly block";
        if (state != want)
          mismatches.push_back(name + ": " + std::to_string(hits) + " of the " +
                               std::to_string(f.keys.size()) +
                               " key pages carry noarchive or nocache, the policy says " + wanted);
        continue;
      }
      // Only the home page is tested, so a rule that closes just one folder to the agent still
      // reads as "allow".
      const std::string state = allowed(*f.live, f.start, lower(name)) ? "allow" : "block";
      if (state != want)
        mismatches.push_back(name + ": robots.txt says " + state +
                             " for the home page, the policy says " + wanted);
    }
    Final o{{},
            static_cast<std::int64_t>(entries.size()),
            0,
            "robots.txt for the home page + the written policy (decisions.json)"};
    if (row.bing)
      o.needs +=
          "; a Bing entry is compared with noarchive or nocache on the 5 key pages (Bing's "
          "training control); licensing signals are not read";
    if (!mismatches.empty()) {
      std::string ev;
      for (std::size_t k = 0; k < mismatches.size(); ++k) ev += (k ? "; " : "") + mismatches[k];
      o.findings.push_back({f.robots, cut(ev, kEvidence), std::nullopt});
    }
    f.out[row.id] = std::move(o);
  }
}

void te_002(Frame& f) {
  const auto p = f.c.run() / "bot_view.json";
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be examined is reported as a view
  // that was not run.
  if (!std::filesystem::exists(p, ec))
    return void(f.out["TE-002"] = Final{{}, 0, 1, BOT_VIEW_ABSENT});
  auto unreadable = [&](const std::string& why) {
    f.out["TE-002"] = Final{{},
                            0,
                            1,
                            "The AI bot view file " + p.string() + " " + why +
                                "; run the AI bot view again for this crawl."};
  };
  std::ifstream in(p, std::ios::binary);
  // On some platforms a directory opens as a stream without error, so it is tested for separately.
  if (!in || std::filesystem::is_directory(p, ec)) return unreadable("could not be read");
  std::stringstream ss;
  ss << in.rdbuf();
  Json view;
  try {
    view = loads(repair_utf8(ss.str()));
  } catch (const Error&) {
    return unreadable("is not JSON");
  }
  if (!view.is_object()) return unreadable("holds no JSON object");
  // A view without "pages" counts as an empty list and gives zero judged pages, whereas "pages" of
  // another type makes the file unreadable.
  const Json pages = view.contains("pages") ? view["pages"] : Json::array();
  if (!pages.is_array()) return unreadable("holds \"pages\" that is not a list of page records");
  Final o{{}, static_cast<std::int64_t>(pages.size()), 0, BOT_VIEW_READ};
  for (const auto& page : pages) {
    if (!page.is_object() || !page.contains("url") || !page["url"].is_string()) continue;
    const std::string url = page["url"].get<std::string>();
    const Json cells =
        page.contains("cells") && page["cells"].is_object() ? page["cells"] : Json::object();
    for (const auto& bot : AI_SEARCH) {
      const Json cell = cells.contains(bot) && cells[bot].is_object() ? cells[bot] : Json::object();
      const Json label = cell.contains("label") ? cell["label"] : Json(nullptr);
      if (!label.is_string() || !BLOCKING.count(label.get<std::string>())) continue;
      // A bot that robots.txt turns away is meant to stay out, so a refusal by the server is then
      // no finding.
      if (!allowed(*f.live, url, lower(bot))) continue;
      const std::string status = plain(cell.contains("status") ? cell["status"] : Json(nullptr));
      o.findings.push_back(
          {url,
           "a request from this computer with " + bot + "'s user agent got " + status + " (" +
               lower(label.get<std::string>()) + "), and robots.txt allows " + bot +
               ". The real crawler comes from its own published addresses and may be let "
               "through: check the server's or CDN's bot rules for " +
               bot,
           std::nullopt});
      // One finding per page is enough, even if the second bot was refused too.
      break;
    }
  }
  f.out["TE-002"] = std::move(o);
}

void te_030(Frame& f) {
  bool apple = false, google = false;
  for (const auto& [token, rules] : f.c.robots().groups) {
    apple = apple || lower(token) == "applebot";
    google = google || lower(token) == "googlebot";
  }
  // A group for Applebot wins, then one for Googlebot. With neither, asking as Applebot lets the *
  // rules decide.
  const std::string agent = apple ? "Applebot" : google ? "Googlebot" : "Applebot";
  Final o;
  for (const auto& u : f.keys)
    if (f.c.disallowed(u, agent))
      o.findings.push_back(
          {u,
           std::string("Applebot is disallowed on a key page (Siri and Spotlight cannot use it)") +
               (agent == "Googlebot" ? " by the Googlebot rules, which Applebot follows when no "
                                       "group names it"
                                     : ""),
           std::nullopt});
  const std::string source = apple                  ? "its own group"
                             : agent == "Googlebot" ? "the Googlebot group, as Apple documents"
                                                    : "the * group";
  o.judged = static_cast<std::int64_t>(f.keys.size());
  o.needs = "robots.txt for Applebot (" + source +
            ") on the 5 most linked indexable pages (local listings: TE-001); not read: whether "
            "nosnippet is used only where intended (the pages' nosnippet: CO-001)";
  f.out["TE-030"] = std::move(o);
}

}  // namespace zelto::checks::reading

// The written-decision checks: the FAQ review and the human review of
// AI-assisted pages (CO-010, CO-033), the GPT's conversation starters
// (CO-025), a shop's agent checkout decision (TE-044), gated templates
// (TE-046) and visual analytics tags (IN-117).
#include "core/text.h"
#include "core/url_split.h"
#include "site.h"

namespace zelto::checks::reading {

namespace {

// One row per dated check: key is the entry in decisions.json, missing says what to write when it
// is absent, and label opens the finding.
struct Dated {
  std::string id, key, missing, label;
};
const std::vector<Dated> DATED_DECISIONS = {
    {"CO-010", "faq_review", "when the FAQ was last reviewed against real questions, with its date",
     "FAQ review"},
    {"CO-033", "ai_review", "how and when AI-assisted pages got a human review, with its date",
     "human review of AI-assisted pages"},
};
const std::string WRITTEN = "your written decision (decisions.json)";
const Regex WORD(R"([^\W_]{4,})");
// The closing \b asks for the end of a word, so "island" does not pass as "is".
const Regex ASKS(R"((how|what|why|when|where|who|which|can|does|do|is|are|should)\b)",
                 Regex::IGNORECASE);
const std::vector<std::string> PROTOCOLS = {"UCP", "ACP"};
const std::vector<std::string> VISUAL_NAMES = {"yes", "true", "on"};

std::set<std::string> word_set(const std::string& t) {
  std::set<std::string> out;
  for (const auto& m : WORD.finditer(lower(t))) out.insert(m.group());
  return out;
}

// True for an empty list as well. It looks only at the values inside, so callers test is_array()
// themselves.
bool texts_only(const Json& v) {
  for (const auto& x : v)
    if (!x.is_string()) return false;
  return true;
}

// The page folder: "/", the first segment of the path, "/".
std::string folder_of(const std::string& url) {
  // The outer slashes go first, so "/premium/report" and "/premium" both give "/premium/"; with no
  // slash left, find returns npos and substr takes the whole text.
  std::string p = strip_chars(url_split(url).path, "/");
  return "/" + p.substr(0, p.find('/')) + "/";
}

}  // namespace

// Both rows go through the same steps. unread_decision has to come first, because at() on the
// decisions throws when the key is not there.
void dated_decisions(Frame& f) {
  for (const auto& row : DATED_DECISIONS) {
    if (auto o = unread_decision(f, row.key, row.missing)) {
      f.out[row.id] = std::move(*o);
      continue;
    }
    Final o{{}, 1, 0, WRITTEN};
    if (auto state = review_state(f.d.at(row.key), f.cycle, f.today))
      o.findings.push_back({f.start,
                            row.label + ": " + *state + " (decisions.json; review cycle " +
                                std::to_string(f.cycle) + " days, review_cycle_days changes it)",
                            std::nullopt});
    f.out[row.id] = std::move(o);
  }
}

// Compares each starter with the question queries by shared words. The early returns are ordered:
// a missing or unreadable decision, then an empty one (no GPT, so not applicable), then a wrong
// form, and only then the lack of queries to compare with.
void co_025(Frame& f) {
  const std::string key = "gpt_starters";
  if (auto o = unread_decision(f, key,
                               "the conversation starters of the brand's own GPT, or that "
                               "there is none"))
    return void(f.out["CO-025"] = std::move(*o));
  const Json& starters = f.d.at(key);
  if (empty_value(starters))
    return void(
        f.out["CO-025"] = Final{
            {}, 0, 0, "not applicable: the brand publishes no GPT of its own (decisions.json)"});
  if (!starters.is_array() || !texts_only(starters))
    return void(
        f.out["CO-025"] = bad_decision(
            f, key, "a list of texts (the starters), or an empty list when there is no GPT"));
  std::vector<std::set<std::string>> questions;
  if (f.c.source_status("gsc").first)
    for (const auto& [k, row] : f.c.source("gsc", "query_page")) {
      // The query is the part of the key before the first "|". The same query may come up under
      // several keys; the repeats are kept but change no result.
      const std::string q = k.substr(0, k.find('|'));
      if (ASKS.match(q)) questions.push_back(word_set(q));
    }
  if (questions.empty())
    return void(
        f.out["CO-025"] =
            Final{{},
                  0,
                  1,
                  "Search Console question queries (not connected), to compare the starters with"});
  Final o{{},
          static_cast<std::int64_t>(starters.size()),
          0,
          "your GPT's conversation starters (decisions.json) + Search Console question queries"};
  for (const auto& s : starters) {
    const std::string text = s.get<std::string>();
    const auto mine = word_set(text);
    bool matched = false;
    for (const auto& q : questions) {
      // Two shared words make a match. "Reset my password" and "how to reset a password" share
      // reset and password; "track my order" and "where is my order" share only order. A starter
      // that gives fewer than two words in word_set can match nothing.
      int common = 0;
      for (const auto& w : mine) common += q.count(w) ? 1 : 0;
      if (common >= 2) {
        matched = true;
        break;
      }
    }
    if (!matched)
      o.findings.push_back({f.start,
                            "conversation starter \"" + text +
                                "\" matches none of the question queries Search Console returned",
                            std::nullopt});
  }
  f.out["CO-025"] = std::move(o);
}

// Judges one decision that covers both protocols, so there is at most one finding and judged is 1.
// The shop test comes first, so a site without Product markup is not asked for a decision.
void te_044(Frame& f) {
  const std::string key = "agent_checkout";
  bool shop = false;
  f.V.each([&](const std::string&, const PageFacts& p) {
    for (const auto& t : p.features) shop = shop || t == "Product";
  });
  if (!shop)
    return void(f.out["TE-044"] = Final{{},
                                        0,
                                        0,
                                        "not applicable: no page carries Product markup, so the "
                                        "site does not look like a shop (the line is for "
                                        "ecommerce)"});
  if (auto o = unread_decision(f, key,
                               "a dated decision on Google UCP and OpenAI ACP for "
                               "the shop"))
    return void(f.out["TE-044"] = std::move(*o));
  const Json& v = f.d.at(key);
  // An empty value passes: both protocols then read as null below, and review_state words what is
  // missing.
  if (!empty_value(v) && !v.is_object())
    return void(f.out["TE-044"] =
                    bad_decision(f, key, "an object with the dated decisions \"UCP\" and \"ACP\""));
  std::string items;
  for (const auto& p : PROTOCOLS) {
    const Json entry = v.is_object() && v.contains(p) ? v.at(p) : Json(nullptr);
    // The cycle of 1,000,000 days is over 2,700 years, so a recorded date does not fall due in
    // practice; f.cycle plays no part here.
    if (auto state = review_state(entry, 1000000, f.today))
      items += (items.empty() ? "" : "; ") + p + ": " + *state;
  }
  Final o{{}, 1, 0, WRITTEN};
  if (!items.empty())
    o.findings.push_back({f.start, "no dated decision for " + items, std::nullopt});
  f.out["TE-044"] = std::move(o);
}

void te_046(Frame& f) {
  const std::string key = "gated_templates";
  std::vector<std::string> gated;
  f.V.each([&](const std::string& u, const PageFacts& p) {
    if (p.hit("TE-046")) gated.push_back(u);
  });
  if (auto o = unread_decision(f, key, "which templates are gated and how crawlers see them"))
    return void(f.out["TE-046"] = std::move(*o));
  const Json& v = f.d.at(key);
  // Three forms go on: a list of folders, an object with the folders as its keys, and null, which
  // lists nothing and so leaves each gated page with a finding.
  if (!(v.is_array() && texts_only(v)) && !v.is_object() && !v.is_null())
    return void(f.out["TE-046"] =
                    bad_decision(f, key, "a list of page folders such as \"/premium/\""));
  // The comparison is exact, so an entry must have both slashes, as folder_of writes them:
  // "/premium" does not cover "/premium/". The get call cannot meet a non-text here, because the
  // form test let only lists of texts through.
  auto listed = [&](const std::string& folder) {
    if (v.is_object()) return v.contains(folder);
    if (v.is_array())
      for (const auto& x : v)
        if (x.get<std::string>() == folder) return true;
    return false;
  };
  Final o{
      {}, static_cast<std::int64_t>(gated.size()), 0, "pages with paywall words + decisions.json"};
  for (const auto& u : gated) {
    const std::string folder = folder_of(u);
    if (!listed(folder))
      o.findings.push_back({u,
                            "gated content in " + folder +
                                ", and no decision recorded for that template (decisions.json)",
                            std::nullopt});
  }
  f.out["TE-046"] = std::move(o);
}

void in_117(Frame& f) {
  const std::string key = "visual_analytics";
  std::vector<std::pair<std::string, std::string>> tagged;
  bool manager = false;
  // Pages come in URL order, so tagged.front() in the last finding is the first tagged page by
  // URL.
  f.V.each([&](const std::string& u, const PageFacts& p) {
    if (auto h = p.hit("IN-117")) tagged.emplace_back(u, h->first);
    manager = manager || p.hit("IN-117 tag manager");
  });
  if (auto o =
          unread_decision(f, key, "whether the team uses visual analytics (heatmaps, recordings)"))
    return void(f.out["IN-117"] = std::move(*o));
  const std::string said = lower(plain(f.d.at(key)));
  const bool uses = std::find(VISUAL_NAMES.begin(), VISUAL_NAMES.end(), said) != VISUAL_NAMES.end();
  // A tag manager can load a tag that the page source does not show, so its presence turns "no tag
  // found" into not checkable. The finding below for a missing tag can therefore say that there is
  // no tag manager either.
  if (uses && tagged.empty() && manager)
    return void(f.out["IN-117"] = Final{{},
                                        0,
                                        1,
                                        "the pages' scripts: a tag manager is installed, and tags "
                                        "it loads are not in the page source (check the tag "
                                        "manager)"});
  Final o{{},
          static_cast<std::int64_t>(f.V.size()),
          0,
          "the pages' scripts + decisions.json (the consent banner is checked by hand)"};
  if (uses && tagged.empty())
    o.findings.push_back({f.start,
                          "the team uses visual analytics, and no page carries a known tag "
                          "(Clarity, Hotjar, FullStory, Mouseflow, Smartlook, Lucky Orange) and no "
                          "tag manager",
                          std::nullopt});
  else if (!uses && !tagged.empty())
    o.findings.push_back({tagged.front().first,
                          "a visual analytics tag on " + std::to_string(tagged.size()) + " page" +
                              (tagged.size() >= 2 ? "s" : "") + " (" + tagged.front().second +
                              "), and the team said it does not use one",
                          std::nullopt});
  f.out["IN-117"] = std::move(o);
}

}  // namespace zelto::checks::reading

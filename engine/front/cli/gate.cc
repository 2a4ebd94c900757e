// The SEO gate: a crawl against its baseline, check by check, from the two
// runs' checks_summary.json with the retired checks dropped. New issues (a
// counted check with URLs where the baseline judged pages and found none,
// and with more URLs than the baseline could not judge yet)
// or, with a growth limit, issues that grew past it fail the gate: the
// report is printed and the command ends with status 3. A check is new or
// fixed only where the flag comparison of the two crawls finds it so, on
// the pages both crawls' checks read (a page that timed out, one a source
// failed for, says nothing of a change).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "cli.h"
#include "commands.h"
#include "core/errors.h"
#include "core/text.h"
#include "folders/check_library/check_library.h"
#include "folders/runs/runs.h"

namespace zelto::cli {

namespace fs = std::filesystem;

namespace {

long long count_of(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return 0;
  if (!it->is_number()) {
    throw Error(std::string("A check summary's \"") + key + "\" is not a number.");
  }
  return it->get<long long>();
}

std::string text_of(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : dumps(*it);
}

const GateSummary* find(const SummaryMap& map, const std::string& id) {
  for (const auto& [key, s] : map) {
    if (key == id) return &s;
  }
  return nullptr;
}

std::string ljust(const std::string& text, std::size_t width) {
  std::size_t length = code_points(text);
  return length >= width ? text : text + std::string(width - length, ' ');
}

std::string rjust(const std::string& text, std::size_t width) {
  std::size_t length = code_points(text);
  return length >= width ? text : std::string(width - length, ' ') + text;
}

void sort_by_check(Json& list) {
  std::vector<Json> items(list.begin(), list.end());
  std::stable_sort(items.begin(), items.end(), [](const Json& x, const Json& y) {
    return to_u32(x["check"].get<std::string>()) < to_u32(y["check"].get<std::string>());
  });
  list = Json(items);
}

}  // namespace

SummaryMap summary_of(const fs::path& runs, const std::string& run) {
  fs::path file = runs / run / "checks_summary.json";
  std::ifstream in(file, std::ios::binary);
  if (!fs::is_regular_file(file) || !in) die(run + " has no checks yet");
  std::stringstream text;
  text << in.rdbuf();
  Json records;
  try {
    records = loads(text.str());
  } catch (const Error& e) {
    die("the check summary of " + run + " cannot be read (" + e.what() +
        "); run its checks again in the app");
  }
  if (!records.is_array()) {
    die("the check summary of " + run + " is not a list; run its checks again in the app");
  }
  SummaryMap map;
  for (const Json& record : records) {
    if (!record.is_object() || !record.contains("check") || !record["check"].is_string()) {
      die("a record of the check summary of " + run + " has no check id; run its checks again");
    }
    const std::string id = record["check"].get<std::string>();
    if (library::shared().retired(id)) continue;
    GateSummary s;
    try {
      s.urls = count_of(record, "findings");
      s.judged = count_of(record, "pages_judged");
      s.not_checkable = count_of(record, "not_checkable");
    } catch (const Error& e) {
      die("the check summary of " + run + " is damaged: " + e.what());
    }
    s.severity = text_of(record, "severity");
    s.title = text_of(record, "title");
    auto same = std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.first == id; });
    if (same != map.end()) {
      same->second = s;
    } else {
      map.emplace_back(id, s);
    }
  }
  return map;
}

// The ids a list of the flag comparison names ([id, title, URLs] each);
// none without a known comparison.
// A comparison of crawls whose audits kept no such field (their checks
// read every page they reached) leaves the summaries to say it.
std::optional<std::set<std::string>> compared_ids(const Json& changes, const char* key) {
  if (!changes.is_object() || !changes.value("known", false) ||
      !changes.value("pages_read_kept", false))
    return std::nullopt;
  std::set<std::string> out;
  for (const Json& item : changes.value(key, Json::array()))
    if (item.is_array() && !item.empty() && item[0].is_string()) out.insert(item[0]);
  return out;
}

// A check's flags now and before on the pages both crawls' checks read, as
// the flag comparison counted them; the summaries' counts where it did not
// (a comparison of crawls that kept no readings, a check it set apart).
std::pair<long long, long long> like_ground(const Json& changes, const std::string& id,
                                            long long now, long long was) {
  if (!changes.is_object() || !changes.value("known", false)) return {now, was};
  auto counts = changes.find("counts");
  if (counts == changes.end() || !counts->is_object()) return {now, was};
  auto it = counts->find(id);
  if (it == counts->end() || !it->is_object()) return {now, was};
  return {it->value("urls", now), it->value("was", was)};
}

bool has_counts(const Json& changes, const std::string& id) {
  if (!changes.is_object()) return false;
  auto counts = changes.find("counts");
  return counts != changes.end() && counts->is_object() && counts->contains(id);
}

// The flags the comparison set apart ([id, title, flags, why] each), as
// the gate lists them: [{"check", "title", "flags", "why"}].
Json set_apart(const Json& changes) {
  Json out = Json::array();
  if (!changes.is_object() || !changes.value("known", false)) return out;
  for (const Json& item : changes.value("set_apart", Json::array())) {
    if (!item.is_array() || item.size() < 4 || !item[0].is_string()) continue;
    out.push_back(
        Json{{"check", item[0]}, {"title", item[1]}, {"flags", item[2]}, {"why", item[3]}});
  }
  return out;
}

Json gate_result(const std::string& crawl, const std::string& baseline, const SummaryMap& a,
                 const SummaryMap& b, const std::string& fail_on, double max_growth,
                 const Json& changes) {
  const auto compared_new = compared_ids(changes, "new");
  const auto compared_fixed = compared_ids(changes, "fixed");
  auto primary = [](const std::string& id) { return library::shared().primary(id); };
  std::vector<std::string> counted = {"fail"};
  if (fail_on != "fix") counted = {"fail", "review", "advisory"};
  auto is_counted = [&](const std::string& sev) {
    return std::find(counted.begin(), counted.end(), sev) != counted.end();
  };
  Json fresh = Json::array(), grew = Json::array(), fixed_list = Json::array();
  const Json apart = set_apart(changes);
  std::set<std::string> apart_ids;
  for (const Json& e : apart) apart_ids.insert(e["check"].get<std::string>());
  for (const auto& [id, s] : a) {
    const GateSummary* was = find(b, id);
    if (!was) continue;
    // The baseline could not judge some pages yet (a check that needs two
    // crawls, on the site's first): as many URLs flagged now may be those,
    // and are no proof of a new issue.
    if (s.urls != 0 && is_counted(s.severity) && was->urls == 0 && was->judged != 0 &&
        s.urls > was->not_checkable && (!compared_new || compared_new->count(primary(id)))) {
      fresh.push_back(Json{{"check", id}, {"title", s.title}, {"urls", s.urls}});
    }
    // A growth on like ground: the flags of the pages both crawls' checks
    // read, where the comparison counted them.
    auto [urls_now, urls_was] = like_ground(changes, primary(id), s.urls, was->urls);
    // A check whose flags were set apart whole is named as such, not grown.
    const bool whole_apart = apart_ids.count(primary(id)) && !has_counts(changes, primary(id));
    if (max_growth != 0 && !whole_apart && is_counted(s.severity) && urls_was != 0 &&
        static_cast<double>(urls_now) > static_cast<double>(urls_was) * (1 + max_growth / 100)) {
      grew.push_back(
          Json{{"check", id}, {"title", s.title}, {"urls", urls_now}, {"was", urls_was}});
    }
    if (was->urls != 0 && s.urls == 0 &&
        static_cast<double>(s.judged) >= 0.8 * static_cast<double>(was->judged) &&
        (!compared_fixed || compared_fixed->count(primary(id)))) {
      fixed_list.push_back(Json{{"check", id}, {"title", was->title}, {"was", was->urls}});
    }
  }
  sort_by_check(fresh);
  sort_by_check(grew);
  sort_by_check(fixed_list);
  bool passed = fresh.empty() && grew.empty();
  return Json{{"crawl", crawl},      {"baseline", baseline}, {"new", fresh},      {"grew", grew},
              {"fixed", fixed_list}, {"passed", passed},     {"set_apart", apart}};
}

// Why the comparison set flags apart, as the gate says it.
std::string apart_why(const std::string& why) {
  return why == "partial" ? "one crawl reached only part of the site"
                          : "they stand on a page one crawl did not read";
}

std::string gate_text(const Json& r) {
  const Json apart = r.value("set_apart", Json::array());
  long long apart_flags = 0;
  for (const Json& e : apart) apart_flags += e.value("flags", 0LL);
  std::string text = "SEO gate: " + r["crawl"].get<std::string>() + " against " +
                     r["baseline"].get<std::string>() + ": " +
                     (r["passed"].get<bool>() ? "passed" : "FAILED");
  if (apart_flags > 0)
    text += ", setting apart " + counted(Json(apart_flags), "flag", "flags") + " of " +
            counted(Json(apart.size()), "check", "checks") +
            " that one crawl could not judge (listed below)";
  text += "\n";
  for (const Json& e : r["new"]) {
    text += "  new    " + ljust(e["check"].get<std::string>(), 8) + " " + rjust(n(e["urls"]), 6) +
            " " + std::string(plural(e["urls"], "URL ", "URLs")) + "  " +
            first_code_points_repaired(e["title"].get<std::string>(), 90) + "\n";
  }
  for (const Json& e : r["grew"]) {
    text += "  grew   " + ljust(e["check"].get<std::string>(), 8) + " " + n(e["was"]) + " -> " +
            counted(e["urls"], "URL", "URLs") + "  " +
            first_code_points_repaired(e["title"].get<std::string>(), 80) + "\n";
  }
  for (const Json& e : r["fixed"]) {
    text += "  fixed  " + ljust(e["check"].get<std::string>(), 8) + " " +
            first_code_points_repaired(e["title"].get<std::string>(), 90) + "\n";
  }
  for (const Json& e : apart) {
    text += "  apart  " + ljust(e["check"].get<std::string>(), 8) + " " +
            counted(e["flags"], "flag", "flags") + ": " + apart_why(e.value("why", "")) + "  " +
            first_code_points_repaired(e.value("title", ""), 80) + "\n";
  }
  return text;
}

void gate(const std::string& crawl_run, const std::string& baseline_run, const Args& a) {
  fs::path runs = runs_dir();
  SummaryMap mine = summary_of(runs, crawl_run);
  SummaryMap base = summary_of(runs, baseline_run);
  double growth = a.value("max_growth", Json(0)).get<double>();
  // What changed on the pages both crawls' checks read.
  const Json changes = zelto::runs::issue_diff(runs, crawl_run + "\t" + baseline_run);
  Json result =
      gate_result(crawl_run, baseline_run, mine, base, a.value("fail_on", "fix"), growth, changes);
  if (a.value("json", false)) {
    out() << dumps(result, {.indent = 1}) << '\n';
  } else {
    out() << gate_text(result);
  }
  if (!result["passed"].get<bool>()) die("", EXIT_GATE);
}

// An import holds what another crawler's export holds, and only the checks
// whose facts an export carries ran on it.
constexpr const char* IMPORTED = "is an import of another crawler's export";

bool imported(const Json& crawl) {
  return crawl.value("kind", std::string()) == "import";
}

// What a watch or a sample crawl is for, and what the gate cannot judge on
// it: the checks of the whole site's links and pages run on the few pages it
// fetched, so a page linked only from pages it never fetched reads as a new
// issue.
struct PartKind {
  const char* kind;
  const char* is;
  const char* instead;
};
constexpr PartKind PART_KINDS[] = {
    {"watch", "is a watch crawl of the pages on its watch list",
     "read its alerts (`zelto alerts` with the crawl) for the watched pages, or crawl the whole "
     "site and run the gate on that crawl"},
    {"sample", "is a sample of each page group",
     "crawl the whole site, then run the gate on that crawl"},
};

const PartKind* part_kind(const Json& crawl) {
  const std::string kind = crawl.value("kind", std::string());
  for (const PartKind& k : PART_KINDS)
    if (kind == k.kind) return &k;
  return nullptr;
}

// The crawl job's words that make a crawl of part of the site, and the kind
// each makes; a sample only with a count above 0.
struct PartWord {
  std::string_view word;
  const char* kind;
  bool counted;
};
constexpr PartWord PART_WORDS[] = {{"--sample", "sample", true}, {"--list", "watch", false}};

// The kind of part crawl words ask for ("sample", "watch"), or "". A URL
// list the window calls a list crawl is judged on its part, as the gate
// does.
std::string part_asked(const std::vector<std::string>& words) {
  const char* list_kind = std::getenv("ZELTO_LIST_KIND");
  const bool lists = list_kind && std::string_view(list_kind) == "list";
  for (std::size_t i = 0; i < words.size(); ++i) {
    for (const PartWord& p : PART_WORDS) {
      const std::string& w = words[i];
      std::string value;
      if (w == p.word && i + 1 < words.size())
        value = words[i + 1];
      else if (w.size() > p.word.size() && w.starts_with(p.word) && w[p.word.size()] == '=')
        value = w.substr(p.word.size() + 1);
      else
        continue;
      if (p.counted && std::strtoll(value.c_str(), nullptr, 10) <= 0) continue;
      if (!p.counted && lists) continue;
      return p.kind;
    }
  }
  return "";
}

// The pages a refusal names, the rest counted.
constexpr std::size_t NAMED_PAGES = 5;

// "http://a/x, http://a/y and 3 more": the pages Chrome gave up on.
std::string named_pages(const std::vector<std::string>& pages) {
  std::string out;
  const std::size_t named = std::min(pages.size(), NAMED_PAGES);
  for (std::size_t i = 0; i < named; ++i) {
    const bool last = i + 1 == named && pages.size() <= NAMED_PAGES;
    out += (i == 0 ? "" : last ? " and " : ", ") + terminal_safe(pages[i]);
  }
  if (pages.size() > NAMED_PAGES) out += " and " + n(Json(pages.size() - NAMED_PAGES)) + " more";
  return out;
}

// A crawl whose rendering gave pages up judged them on their raw HTML: a
// fault only the browser shows on them goes unseen, so the gate cannot
// pass it, as it cannot take it as a baseline.
void refuse_gave_up(const Json& crawl) {
  const std::string words = runs::rendering_gave_up_words(crawl);
  if (words.empty()) return;
  const std::string run = crawl.value("run", std::string());
  std::vector<std::string> pages;
  try {
    pages = runs::gave_up_pages(runs_dir() / run);
  } catch (const std::exception&) {
    // The count alone says it; the pages are listed in the app.
  }
  die("the crawl " + terminal_safe(run) + " " + terminal_safe(words) +
      (pages.empty() ? "" : " (" + named_pages(pages) + ")") +
      ", so the SEO gate cannot pass it: a fault only the browser shows on those pages would be "
      "missed. Crawl the site again once Chrome renders them, then run the gate on that crawl");
}

// A crawl that did not run to its end never passes, nor does an import, a
// watch crawl, a sample or one whose rendering gave pages up; a list or sections crawl that did is
// judged on the part it was asked for.
void refuse_partial(const Json& crawl) {
  const std::string run = terminal_safe(crawl.value("run", std::string()));
  if (imported(crawl)) {
    die("the crawl " + run + " " + IMPORTED +
        ", so the SEO gate cannot pass it: its checks cover only what the export holds. Crawl "
        "the whole site, then run the gate on that crawl");
  }
  if (const PartKind* k = part_kind(crawl)) {
    die("the crawl " + run + " " + k->is +
        ", so the SEO gate cannot pass it: the checks of the whole site's links and pages judge "
        "the site on the few pages it fetched, and a page linked only from pages it never "
        "fetched would read as a new issue. Instead, " +
        k->instead);
  }
  if (runs::ran_to_end(crawl)) {
    refuse_gave_up(crawl);
    return;
  }
  const std::string cut = partial_words(crawl);
  // A stop in a step after the fetch, every URL fetched: what it lacks is
  // that step's part (and the checks, when they did not run), not pages.
  if (const std::string lacks = runs::after_fetch_words(runs::partial_of(crawl)); !lacks.empty())
    die("the crawl " + run + " " + cut + ", so the SEO gate cannot pass it: " + lacks +
        ". Resume it in the Zelto app, then run the gate on it");
  die("the crawl " + run + " " + cut +
      ", so the SEO gate cannot pass it: its checks cover only what it fetched. Crawl the whole "
      "site, then run the gate on that crawl");
}

void refuse_part_asked(const std::vector<std::string>& words) {
  const std::string kind = part_asked(words);
  if (kind.empty()) return;
  const PartKind* k = part_kind(Json{{"kind", kind}});
  die(std::string("the crawl asked for ") + k->is +
      ", so the SEO gate of --baseline could not pass it: the checks of the whole site's links "
      "and pages would judge the site on the few pages it fetched. Nothing was crawled. "
      "Instead, " +
      k->instead);
}

// A baseline stands for the whole site: one of part of it, one cut short
// or an import would make a check it never judged look new.
void refuse_partial_baseline(const Json& baseline) {
  const std::string cut = imported(baseline) ? std::string(IMPORTED) : not_whole_words(baseline);
  if (cut.empty()) return;
  const std::string run = terminal_safe(baseline.value("run", std::string()));
  // Pages it judged on their raw HTML would make what rendering shows new.
  const bool raw = !imported(baseline) && partial_words(baseline).empty();
  die("the baseline " + run + " " + cut + ", so the SEO gate cannot compare with it: " +
      (raw ? "a flag rendering clears or raises on those pages would count as new or fixed"
           : "a check it judged on no page could never count as new") +
      ". Give as the baseline a crawl of the whole site that ran to its end (`zelto sites` "
      "lists them)");
}

void cmd_check(const Args& a) {
  Json crawl = resolve(a["crawl"].get<std::string>());
  Json baseline = resolve(a["baseline"].get<std::string>());
  refuse_partial(crawl);
  refuse_partial_baseline(baseline);
  gate(crawl["run"].get<std::string>(), baseline["run"].get<std::string>(), a);
}

}  // namespace zelto::cli

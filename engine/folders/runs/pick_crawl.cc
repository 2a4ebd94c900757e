// Which crawls count as whole, and the crawl a site word reads, for the
// window, the terminal command, the MCP server and the crawl job alike: a
// crawl's own name first, else the site's newest crawl of the whole site
// that ended whole, from entries of sites() (newest first).
//
// A crawl is whole when it fetched what its scope holds, its checks ran on
// it, nothing cut it short and its rendering gave up on no page. Each way
// one falls short has its words, and every reader asks partial_words (or
// not_whole_words, with the rendering's) for them rather than reading
// states.
#include <algorithm>

#include "core/numbers.h"
#include "core/site.h"
#include "runs.h"

namespace zelto::runs {

namespace {

// The stages whose kept name is not the step's own: the server log step's
// stage is kept as "log file".
struct StageName {
  std::string_view kept, said;
};
constexpr StageName STAGE_NAMES[] = {{"log file", "server log"}};

std::string urls_counted(long long n) {
  return format_thousands(n) + (n == 1 ? " URL" : " URLs");
}

long long count_of(const Json& crawl, const char* key) {
  const Json v = crawl.value(key, Json(0));
  return v.is_number() ? v.get<long long>() : 0;
}

// "stopped early at 5 of 17 URLs": the URLs fetched of those it knew. A
// crawl stopped once it had fetched them all, before its checks ran (its
// command killed during them), says so.
std::string stopped_at(const Json& crawl) {
  const long long fetched = count_of(crawl, "urls"), queued = count_of(crawl, "left");
  if (queued <= 0 && fetched > 0 && crawl.value("checks_ran", true) == false)
    return "fetched all its " + urls_counted(fetched) + " but was stopped before its checks ran";
  if (queued <= 0) return "stopped early at " + urls_counted(fetched);
  return "stopped early at " + format_thousands(fetched) + " of " + urls_counted(fetched + queued);
}

// "reached its URL limit of 4 pages, with 15 URLs never fetched"; a crawl
// the user moved on to the XML Sitemaps, its limit not reached, "stopped
// following links when the user moved on to the XML Sitemaps, with 15 URLs
// never fetched"; one that ended with URLs still queued and no limit known
// "ended with 15 URLs never fetched".
std::string limit_words(const Json& crawl) {
  const Json opts = crawl.value("opts", Json::object());
  const Json max = opts.is_object() ? opts.value("max", Json(nullptr)) : Json(nullptr);
  const Json capped = crawl.value("capped", Json(nullptr));
  const std::string never = urls_counted(count_of(crawl, "left")) + " never fetched";
  const bool reached = max.is_number() && max.get<long long>() > 0 &&
                       count_of(crawl, "urls") >= max.get<long long>();
  if (count_of(crawl, "moved_on") > 0 && !reached)
    return "stopped following links when the user moved on to the XML Sitemaps, with " + never;
  if (max.is_number() && max.get<long long>() > 0) {
    const long long n = max.get<long long>();
    return "reached its URL limit of " + format_thousands(n) + (n == 1 ? " page" : " pages") +
           ", with " + never;
  }
  if (capped.is_string() && !capped.get<std::string>().empty())
    return "reached its URL limit, with " + never;
  return "ended with " + never;
}

// "was limited to pages within 2 links of its start address, with 15 URLs
// deeper than that never fetched": a crawl that ran to its end under a
// depth limit left out whatever lies deeper, as a URL limit leaves out what
// it did not reach. A crawl that kept those URLs (`deeper`, their count)
// and found none lost nothing to its limit; one of an older engine, which
// kept none, is said without a count.
std::string depth_words(const Json& crawl) {
  const Json opts = crawl.value("opts", Json::object());
  const Json depth = opts.is_object() ? opts.value("max_depth", Json(nullptr)) : Json(nullptr);
  if (!depth.is_number() || depth.get<long long>() <= 0) return "";
  const Json deeper = crawl.value("deeper", Json(nullptr));
  if (deeper.is_number() && deeper.get<long long>() <= 0) return "";
  const long long n = depth.get<long long>();
  const std::string words = "was limited to pages within " + format_thousands(n) +
                            (n == 1 ? " link" : " links") + " of its start address";
  if (!deeper.is_number()) return words;
  return words + ", with " + urls_counted(deeper.get<long long>()) +
         " deeper than that never fetched";
}

// The words of the state a crawl's job and its end left it in.
std::string state_words(const Json& crawl) {
  const std::string state = crawl.value("state", std::string());
  if (state == "running") return "is still running";
  if (state == "interrupted") return "did not end";
  if (state == "damaged") return "cannot be read";
  if (state == "empty") return "fetched nothing";
  if (state == "blocked") {
    const Json access = crawl.value("access", Json::object());
    const bool unreachable =
        access.is_object() && access.value("code", std::string()) == "unreachable";
    if (unreachable) return "fetched nothing: nothing answered at the site's address";
    return count_of(crawl, "urls") == 0 ? "fetched nothing: the site refused it"
                                        : "was refused by the site";
  }
  if (state == "limit") return limit_words(crawl);
  if (state == "stopped") {
    // A stop in a step after the fetching is named by that step: the
    // crawl fetched what it found, and its count would hide the stop.
    const Json stage = crawl.value("stopped_stage", Json(nullptr));
    if (stage.is_string() && !stage.get<std::string>().empty())
      return "was stopped in its " + stage_words(stage.get<std::string>()) + " step";
    return stopped_at(crawl);
  }
  if (state == "done") return depth_words(crawl);
  return "";
}

// "is an import of another crawler's export, with 16 of the 491 checks
// run on what it holds": Zelto fetched none of its pages, and its checks
// judged only the columns the export has.
std::string import_words(const Json& crawl) {
  std::string words = "is an import of another crawler's export";
  const Json counts = crawl.value("counts", Json::object());
  if (!counts.is_object()) return words;
  const long long ran = count_of(counts, "ran"), all = count_of(counts, "checks");
  if (all <= 0) return words;
  return words + ", with " + format_thousands(ran) + " of the " + format_thousands(all) +
         (all == 1 ? " check" : " checks") + " run on what it holds";
}

// Whether the crawl's findings are an earlier audit's, of fewer URLs than
// it holds (its audits' marks, the entry's "audit").
bool earlier_audit(const Json& crawl) {
  const Json audit = crawl.value("audit", Json(nullptr));
  return audit.is_object() && audit.value("earlier", false) && audit.value("ended", false) &&
         crawl.value("checks_ran", true) != false;
}

}  // namespace

std::string earlier_audit_words(const Json& crawl) {
  if (!crawl.is_object() || !earlier_audit(crawl)) return "";
  const Json& audit = crawl["audit"];
  const long long read = count_of(audit, "urls"), urls = count_of(crawl, "urls");
  const std::string rest = urls_counted(std::max(0LL, urls - read));
  const std::string words =
      "its flags are an earlier audit's, of the " + urls_counted(read) + " it had fetched then: ";
  if (audit.value("unfinished", false))
    return words + "the checks of all its " + urls_counted(urls) +
           " did not end, so no check read the other " + rest;
  return words + "no audit has read the other " + rest + " it fetched since";
}

std::string stage_words(const std::string& stage) {
  for (const StageName& n : STAGE_NAMES)
    if (n.kept == stage) return std::string(n.said);
  return stage;
}

std::string partial_words(const Json& crawl) {
  std::string words = state_words(crawl);
  if (!words.empty()) return words;
  const std::string kind = crawl.value("kind", std::string("crawl"));
  // An entry that says nothing of its checks (an older caller's) is not
  // taken for one whose checks did not run.
  if (kind != "import" && crawl.value("checks_ran", true) == false)
    return "ran no checks: they did not run to their end on it";
  if (earlier_audit(crawl)) return "was checked on part of its URLs only";
  if (kind == "import") return import_words(crawl);
  if (kind != "crawl") return "covers only part of the site";
  return "";
}

std::string rendering_gave_up_words(const Json& crawl) {
  const Json render = crawl.is_object() ? crawl.value("render", Json(nullptr)) : Json(nullptr);
  if (!render.is_object()) return "";
  const long long gave_up = count_of(render, "gave_up");
  if (gave_up <= 0) return "";
  const long long tried = count_of(render, "done") + gave_up;
  return "gave up rendering " + format_thousands(gave_up) + " of the " + format_thousands(tried) +
         (tried == 1 ? " page" : " pages") + " it tried: Chrome did not render " +
         (gave_up == 1 ? "it" : "them") + ", and the checks judged " +
         (gave_up == 1 ? "it" : "them") + " on the raw HTML";
}

std::string rendering_ending(const Json& crawl) {
  const Json render = crawl.is_object() ? crawl.value("render", Json(nullptr)) : Json(nullptr);
  if (!render.is_object()) return "";
  const long long done = count_of(render, "done"), of = count_of(render, "of");
  if (of <= 0 || done >= of) return "";
  for (const Json& s : crawl.value("stalled", Json::array()))
    if (s.is_object() && s.value("step", std::string()) == "rendering") return "stalled";
  return render.value("skipped", false) == true ? "skipped" : "";
}

std::string rendering_left_words(const Json& crawl) {
  const std::string ending = rendering_ending(crawl);
  if (ending.empty()) return "";
  const Json& render = crawl["render"];
  const long long done = count_of(render, "done"), of = count_of(render, "of");
  const bool stuck = ending == "stalled";
  const std::string rendered = "rendered " + format_thousands(done) + " of its " +
                               format_thousands(of) + (of == 1 ? " page" : " pages") + " in Chrome";
  // The pages it left were judged as a crawl without rendering judges them.
  const long long left = of - done;
  const std::string judged = ", and the checks judged the other " + format_thousands(left) +
                             (left == 1 ? " page" : " pages") + " on the raw HTML";
  return stuck ? rendered + " before Zelto ended the rendering as stuck" + judged
               : rendered + ", the rest skipped by the user" + judged;
}

// ", which left 4 checks judged in part (OR-007, ...)" of the checks a
// failed source left judged in part, "" for none; `also` after the checks
// it left not checkable.
static std::string in_part_words(const Json& in_part, bool also) {
  if (!in_part.is_array() || in_part.empty()) return "";
  std::string ids;
  for (const Json& id : in_part)
    if (id.is_string()) ids += (ids.empty() ? "" : ", ") + id.get<std::string>();
  const long long n = std::ssize(in_part);
  return std::string(also ? " and " : ", which left ") + format_thousands(n) +
         (n == 1 ? " check" : " checks") + " judged in part (" + ids + ")";
}

std::string field_data_words(const Json& crawl) {
  const Json lighthouse =
      crawl.is_object() ? crawl.value("lighthouse", Json(nullptr)) : Json(nullptr);
  if (!lighthouse.is_object()) return "";
  const Json failed = lighthouse.value("field_failed", Json(nullptr));
  if (!failed.is_string() || failed.get<std::string>().empty()) return "";
  // The checks the failure left judged in part, on the pages whose field
  // data was read (the Chrome UX Report's entry of the failed sources).
  std::string in_part;
  for (const Json& s : crawl.value("sources_failed", Json::array()))
    if (s.is_object() && s.value("source", std::string()) == "crux")
      in_part = in_part_words(s.value("in_part", Json::array()), false);
  return "ran its Lighthouse step with a failure: " + failed.get<std::string>() + in_part;
}

std::string sources_failed_words(const Json& crawl) {
  const Json failed =
      crawl.is_object() ? crawl.value("sources_failed", Json::array()) : Json::array();
  if (!failed.is_array()) return "";
  std::string out;
  for (const Json& s : failed) {
    // The Chrome UX Report is read by the Lighthouse step, which says it.
    if (!s.is_object() || s.value("source", std::string()) == "crux") continue;
    std::string said = s.value("said", std::string());
    while (!said.empty() && said.back() == '.') said.pop_back();
    const long long n =
        s.contains("checks") && s["checks"].is_array() ? std::ssize(s["checks"]) : 0;
    out += (out.empty() ? "" : "; it also ") + std::string("could not read ") +
           s.value("name", std::string()) + " (" + said + ")" +
           (n > 0 ? ", which left " + format_thousands(n) + (n == 1 ? " check" : " checks") +
                        " not checkable"
                  : "") +
           in_part_words(s.value("in_part", Json::array()), n > 0);
  }
  return out;
}

std::string sources_failed_names(const Json& crawl) {
  const Json failed =
      crawl.is_object() ? crawl.value("sources_failed", Json::array()) : Json::array();
  if (!failed.is_array()) return "";
  std::string names;
  for (const Json& s : failed) {
    if (!s.is_object() || s.value("source", std::string()) == "crux") continue;
    names += (names.empty() ? "" : ", ") + s.value("name", std::string());
  }
  return names.empty() ? "" : "could not read " + names;
}

std::string gave_up_words(const Json& crawl) {
  std::string out;
  for (const std::string& part : {rendering_gave_up_words(crawl), rendering_left_words(crawl),
                                  field_data_words(crawl), sources_failed_words(crawl)}) {
    if (part.empty()) continue;
    out += (out.empty() ? "" : "; it also ") + part;
  }
  return out;
}

std::string not_whole_words(const Json& crawl) {
  const std::string words = partial_words(crawl);
  return words.empty() ? rendering_gave_up_words(crawl) : words;
}

namespace {

// What a stop in each step after the fetch leaves out of a crawl whose
// pages are whole, by the stage the stop is kept at.
struct StageLeft {
  std::string_view stage;
  const char* missing;
  bool plural;  // "are missing"
};
constexpr StageLeft STAGES_LEFT[] = {
    {"rendering", "the rendering in Chrome of the pages it had not reached", false},
    {"extra requests", "the extra requests", true},
    {"Lighthouse", "the Lighthouse measures", true},
    {"data sources", "the connected sources' data", false},
    {"log file", "the server log analysis", false},
};

// A crawl of the whole site stopped once it had fetched every URL, no
// limit holding any back: its pages are all fetched.
bool stopped_after_whole_fetch(const Json& crawl) {
  if (crawl.value("kind", std::string()) != "crawl" ||
      crawl.value("state", std::string()) != "stopped" || count_of(crawl, "left") > 0 ||
      count_of(crawl, "urls") <= 0)
    return false;
  const Json& opts = crawl.contains("opts") && crawl["opts"].is_object() ? crawl["opts"] : crawl;
  const long long max = count_of(opts, "max");
  return !((max > 0 && count_of(crawl, "urls") >= max) || count_of(opts, "max_depth") > 0);
}

// Such a crawl stopped in a step after the fetch: what that step would
// have added is missing. That step's row, or null.
const StageLeft* missing_after_whole_fetch(const Json& crawl) {
  if (!stopped_after_whole_fetch(crawl)) return nullptr;
  const Json stage = crawl.value("stopped_stage", Json(nullptr));
  if (!stage.is_string()) return nullptr;
  for (const StageLeft& s : STAGES_LEFT)
    if (s.stage == stage.get<std::string>()) return &s;
  return nullptr;
}

// Such a crawl stopped in its checks (its command killed during them), no
// later step stopped: its pages are fetched, its checks and tickets missing.
bool stopped_in_checks(const Json& crawl) {
  return stopped_after_whole_fetch(crawl) &&
         !crawl.value("stopped_stage", Json(nullptr)).is_string() &&
         crawl.value("checks_ran", true) == false;
}

}  // namespace

Json partial_of(const Json& crawl) {
  if (!crawl.is_object()) return nullptr;
  const std::string words = partial_words(crawl);
  if (words.empty()) return nullptr;
  // The checks write their results when they end, all at once: a crawl
  // killed during them holds none, and one that fetched nothing gave them
  // nothing to flag.
  const long long urls = count_of(crawl, "urls");
  const bool checked = crawl.value("checks_ran", true) != false && urls > 0;
  Json cut = Json{{"said", words}, {"checks", checked ? "ran" : "not run"}, {"urls", urls}};
  // Findings an earlier audit left speak of the URLs it read, not of those
  // fetched since.
  if (const std::string earlier = earlier_audit_words(crawl); !earlier.empty()) {
    cut["checks"] = "earlier";
    cut["checked_urls"] = count_of(crawl["audit"], "urls");
    cut["audit"] = earlier;
  }
  // An import's URLs were imported, not fetched.
  if (crawl.value("kind", std::string()) == "import") cut["imported"] = true;
  // Pages whose checks ran are whole; a stop that left the checks unrun
  // (a kill in that step) left its pages fetched, and the checks and
  // tickets missing too.
  if (const StageLeft* left = missing_after_whole_fetch(crawl)) {
    cut["pages"] = checked ? "whole" : "fetched";
    cut["missing"] = checked ? std::string(left->missing)
                             : std::string(left->missing) + ", the checks and the tickets";
    cut["missing_verb"] = checked && !left->plural ? "is" : "are";
  } else if (stopped_in_checks(crawl)) {
    cut["pages"] = "fetched";
    cut["missing"] = "the checks and the tickets";
    cut["missing_verb"] = "are";
  }
  return cut;
}

std::string after_fetch_words(const Json& part) {
  const std::string pages = part.is_object() ? part.value("pages", std::string()) : "";
  if (pages != "whole" && pages != "fetched") return "";
  const std::string missing = part.value("missing", std::string());
  if (pages == "fetched") return "every URL was fetched, but " + missing + " are missing";
  const std::string verb = part.value("missing_verb", std::string("are"));
  return "every URL was fetched and checked, but " + missing + " " + verb +
         " missing, and the checks that read " + (verb == "is" ? "it" : "them") +
         " did not judge the site";
}

bool ran_to_end(const Json& crawl) {
  return state_words(crawl).empty() && !(crawl.value("kind", std::string("crawl")) != "import" &&
                                         crawl.value("checks_ran", true) == false);
}

bool ended_whole(const Json& crawl) {
  return crawl.value("kind", std::string()) == "crawl" && not_whole_words(crawl).empty();
}

Json pick_crawl(const Json& crawls, const std::string& ref, bool* exact) {
  if (exact) *exact = false;
  for (const Json& c : crawls) {
    if (c.value("run", std::string()) == ref) {
      if (exact) *exact = true;
      return c;
    }
  }
  // Any spelling of the site ("127.0.0.1:8080", "127.0.0.1_8080", a start
  // address) finds its crawls, and only that port's.
  const Site site = site_of(ref);
  // The site's newest crawl of the whole site that ended whole; a watch,
  // list, sections or sample crawl, an import, a crawl cut short in any way
  // or one still running only when the site has no such crawl, a damaged
  // crawl only when it has no other.
  Json first = nullptr, damaged = nullptr;
  for (const Json& c : crawls) {
    const std::string host = c.value("host", std::string());
    if (site.empty() || site_of(host) != site) continue;
    const std::string state = c.value("state", std::string());
    if (state == "damaged") {
      if (damaged.is_null()) damaged = c;
      continue;
    }
    if (ended_whole(c)) return c;
    if (first.is_null()) first = c;
  }
  return first.is_null() ? damaged : first;
}

std::string stop_words_outside(const std::string& why) {
  // "Resume" where it begins a clause names the window's button ("; Resume
  // runs it", "(Resume goes on there)"), unless the clause names the app.
  static constexpr std::string_view BUTTON = "Resume ", WHERE = "in the Zelto app ";
  std::string out = why;
  for (std::size_t at = out.find(BUTTON); at != std::string::npos; at = out.find(BUTTON, at + 1)) {
    const bool begins =
        at == 0 || out[at - 1] == '(' ||
        (at >= 2 && out[at - 1] == ' ' && (out[at - 2] == ';' || out[at - 2] == ':'));
    const std::size_t end = out.find_first_of(";.)", at);
    const bool named =
        out.substr(at, end == std::string::npos ? end : end - at).find("Zelto app") !=
        std::string::npos;
    if (begins && !named) out.insert(at + BUTTON.size(), WHERE);
  }
  return out;
}

Json comparison_base(const Json& crawls, const Json& crawl) {
  const Site site = site_of(crawl.value("host", std::string()));
  const std::string run = crawl.value("run", std::string());
  const std::string kind = crawl.value("kind", std::string("crawl"));
  const Json began = crawl.value("started_at", Json(nullptr));
  const double mine = began.is_number() && began.get<double>() > 0 ? began.get<double>() : 1e300;
  Json best = nullptr;
  double best_at = 0;
  // The run list asks this of every crawl of a site: the times rule out
  // most crawls before the dearer reading of their site and their end.
  for (const Json& c : crawls) {
    const auto at = c.find("started_at");
    const double t = at != c.end() && at->is_number() ? at->get<double>() : 0;
    if (t >= mine || (!best.is_null() && t <= best_at)) continue;
    if (c.value("run", std::string()) == run || site_of(c.value("host", std::string())) != site)
      continue;
    const std::string its = c.value("kind", std::string());
    // Pages Chrome gave up on were judged on their raw HTML: compared with
    // them, what rendering shows would read as changed.
    if (!ran_to_end(c) || !rendering_gave_up_words(c).empty() || (its != "crawl" && its != kind))
      continue;
    best = c;
    best_at = t;
  }
  return best;
}

}  // namespace zelto::runs

// `zelto crawl URL`: the engine's crawl job (fetch, checks, tickets) with
// its progress on standard error, then a short summary on standard output
// (or the result record as JSON), or, with --baseline, the summary on
// standard error and the SEO gate's report on standard output.
//
// The crawl's words come from the site's crawl settings as the window's
// come (settings::crawl_words); --rps, --max and the words after "--"
// (further crawl options of the engine host, such as --extra-requests)
// replace the settings' words of the options they name.
#include <algorithm>
#include <cctype>

#include "commands.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "core/site.h"
#include "crawl/settings/settings.h"
#include "folders/runs/runs.h"

namespace zelto::cli {

namespace {

constexpr const char* BAD_START = "the start URL must begin with http:// or https://";

bool good_start(const std::string& url) {
  std::size_t after = url.starts_with("http://") ? 7 : url.starts_with("https://") ? 8 : 0;
  if (after == 0 || after >= url.size()) return false;
  unsigned char c = static_cast<unsigned char>(url[after]);
  return c != '/' && !std::isspace(c);
}

// The lowest rate the crawl settings take.
constexpr double MIN_RPS = 0.1;

// "20" for 20.0, "1.5" for 1.5.
std::string rate_text(double rps) {
  std::string text = float_repr(rps);
  return text.ends_with(".0") ? text.substr(0, text.size() - 2) : text;
}

// The crawl settings document, as the engine reads it; a file that cannot
// be read stops the crawl, as it stops the window's.
Json settings_document() {
  try {
    return loads(bridge({"crawlsettings", "get"}));
  } catch (const Error& e) {
    die(std::string("the crawl settings cannot be read (") + e.what() +
        "); correct crawl-settings.json or remove it, then crawl again");
  }
}

// The options given on the command line, as crawl words: --rps and --max
// when given, then the words after "--".
std::vector<std::string> given_words(const Args& a) {
  std::vector<std::string> given;
  if (a["rps"].is_number()) given.push_back("--rps=" + rate_text(a["rps"].get<double>()));
  if (a["max"].is_number()) given.push_back("--max=" + number_text(a["max"]));
  for (const Json& w : a.value("engine_options", Json::array())) given.push_back(w);
  return given;
}

// The rate the help promises: settings::MAX_RPS at most, OWN_SITE_RPS for a
// site marked as the person's own; a rate above or below is a usage error.
void check_rate(const Json& rps, bool own_site, const std::string& url) {
  const double rate = rps.get<double>();
  const std::string asked = "--rps " + rate_text(rate);
  if (!(rate >= MIN_RPS)) {
    die(asked + " is too slow to crawl: give a rate from " + rate_text(MIN_RPS) +
            " requests a second",
        EXIT_USAGE);
  }
  if (rate <= settings::MAX_RPS) return;
  if (!own_site) {
    die(asked + " is more than " + rate_text(settings::MAX_RPS) +
            " requests a second, the most Zelto asks of a site that is not yours: give " +
            rate_text(settings::MAX_RPS) + " or less, or mark " + address_of(url) +
            " as your own site (own_site in the crawl settings) to crawl it at up to " +
            rate_text(settings::OWN_SITE_RPS),
        EXIT_USAGE);
  }
  if (rate > settings::OWN_SITE_RPS) {
    die(asked + " is more than " + rate_text(settings::OWN_SITE_RPS) +
            " requests a second, the most Zelto asks even of your own site: give " +
            rate_text(settings::OWN_SITE_RPS) + " or less",
        EXIT_USAGE);
  }
}

// --no-lighthouse: the settings' Lighthouse words taken out of the crawl's,
// said as the other given options are.
void leave_out_lighthouse(std::vector<std::string>& words) {
  std::string dropped;
  std::erase_if(words, [&](const std::string& w) {
    const bool lighthouse = w == "--lighthouse" || w.starts_with("--lighthouse-pages");
    if (lighthouse) dropped += (dropped.empty() ? "" : " ") + w;
    return lighthouse;
  });
  err_line("Given here: --no-lighthouse" +
           (dropped.empty() ? std::string(" (not in the crawl settings)")
                            : " (the crawl settings give " + terminal_safe(dropped) + ")"));
}

// The crawl's words from the site's crawl settings and the command line,
// each given option that differs from the settings named on standard error.
std::vector<std::string> job_words(const Args& a, const std::string& url) {
  const Json document = settings_document();
  // Checked as the window's changes and MCP's crawls are: a known setting
  // of the wrong kind is never crawled as something else.
  std::string problems;
  for (const std::string& p : settings::known_key_problems(document))
    problems += (problems.empty() ? "" : "; ") + p;
  if (!problems.empty()) {
    die("the crawl settings have problems (" + terminal_safe(problems) +
        "); correct crawl-settings.json, then crawl again");
  }
  settings::CrawlWords plan = settings::crawl_words(document, url, given_words(a));
  const Json& s = plan.settings;
  check_rate(a["rps"].is_number() ? a["rps"] : s.value("rps", Json(settings::MAX_RPS)),
             s.contains("own_site") && s["own_site"] == true, url);
  for (const std::string& line : plan.given) err_line("Given here: " + terminal_safe(line));
  if (a.value("lighthouse", true) == false) leave_out_lighthouse(plan.words);
  std::vector<std::string> words = {"crawl"};
  words.insert(words.end(), plan.words.begin(), plan.words.end());
  return words;
}

// The steps of the crawl job a person asks for, by their key in its
// result, as the summary names them when they failed.
struct AskedStep {
  const char* key;
  const char* name;
};
constexpr AskedStep ASKED_STEPS[] = {
    {"render", "the rendering"},      {"extra_requests", "the extra requests"},
    {"lighthouse", "Lighthouse"},     {"dataforseo", "DataForSEO"},
    {"clarity", "Microsoft Clarity"}, {"server_log", "the server log"},
    {"ai_review", "the AI review"},   {"jira", "the Jira update"},
};
// The connected sources of the Data Sources step, by their word.
constexpr AskedStep SOURCE_NAMES[] = {
    {"gsc", "Google Search Console"},
    {"ga4", "Google Analytics 4"},
    {"bing", "Bing Webmaster Tools"},
    {"feed", "the product feed"},
    {"entities", "the Natural Language entities"},
};
// The sources a file the site keeps in place of a connection can fill.
constexpr AskedStep IMPORTED_NAMES[] = {
    {"gsc", "Google Search Console"},
    {"ga4", "Google Analytics 4"},
    {"bing", "Bing Webmaster Tools"},
    {"clarity", "Microsoft Clarity"},
};
// How a source's outcome says what a kept file brought.
constexpr std::string_view IMPORTED = "imported from ";
// A step's outcome that says it did not do its work.
constexpr std::string_view FAILED[] = {"failed", "stalled"};
// A step that could not run on this computer (no browser, no Lighthouse),
// and one that did only part of its work (rendering that gave pages up).
constexpr std::string_view NOT_RUN = "not run";
constexpr std::string_view PARTIAL = "partial";

// What a connected source brought when its read failed: its own sentence
// of why nothing was read.
constexpr std::string_view READ_NOTHING[] = {"not connected", "the read failed",
                                             "the last read failed"};

std::string outcome_of(const Json& v) {
  const Json& outcome = v.is_object() ? v.value("outcome", Json(nullptr)) : v;
  return outcome.is_string() ? outcome.get<std::string>() : "";
}

bool brought_nothing(const std::string& said) {
  return std::any_of(std::begin(READ_NOTHING), std::end(READ_NOTHING),
                     [&](std::string_view p) { return said.starts_with(p); });
}

bool failed(const Json& v) {
  const std::string outcome = outcome_of(v);
  if (std::find(std::begin(FAILED), std::end(FAILED), outcome) != std::end(FAILED)) return true;
  // A paid source read that the service refused says so in its state.
  return v.is_object() && v.contains("state") && v["state"].is_string() &&
         brought_nothing(v["state"].get<std::string>());
}

// A source the site connected that failed, or whose read brought nothing.
bool source_failed(const Json& v) {
  return failed(v) || (v.is_string() && brought_nothing(v.get<std::string>()));
}

// "a", "a and b", "a, b and c".
std::string and_list(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return out;
}

// A line for each source a file the site keeps filled on this crawl, in
// the source's own words: "\nFrom a kept file, Google Analytics 4:
// imported from ga4.csv, 90 days: 5 organic landing pages".
std::string imported_lines(const Json& steps) {
  const Json sources = steps.is_object() ? steps.value("sources", Json::object()) : Json();
  std::string out;
  if (!sources.is_object()) return out;
  for (const AskedStep& s : IMPORTED_NAMES) {
    auto at = sources.find(s.key);
    if (at == sources.end() || !at->is_string()) continue;
    const std::string said = at->get<std::string>();
    if (said.starts_with(IMPORTED) || said.find("; " + std::string(IMPORTED)) != std::string::npos)
      out += "\nFrom a kept file, " + std::string(s.name) + ": " + terminal_safe(said);
  }
  return out;
}

// What DataForSEO cost the crawl against its cap, and the calls the cap
// kept from being sent: "\nDataForSEO: $1.00 spent of your $1.00 cap; the
// cap was reached, so 4 calls were not asked". Empty when the run stated no
// spend.
std::string dataforseo_line(const Json& steps) {
  const Json paid = steps.is_object() ? steps.value("dataforseo", Json(nullptr)) : Json();
  if (!paid.is_object() || !paid.value("spent", Json(nullptr)).is_number()) return "";
  std::string out = "\nDataForSEO: $" + fixed(paid["spent"].get<double>(), 2) + " spent";
  if (const Json cap = paid.value("cap", Json(nullptr)); cap.is_number())
    out += " of your $" + fixed(cap.get<double>(), 2) + " cap";
  if (const Json unasked = paid.value("unasked", Json(nullptr));
      unasked.is_number_integer() && unasked.get<long long>() > 0)
    out += "; the cap was reached, so " + counted(unasked, "call was", "calls were") + " not asked";
  return out;
}

}  // namespace

std::vector<std::string> failed_steps(const Json& steps) {
  std::vector<std::string> out;
  if (!steps.is_object()) return out;
  for (const AskedStep& s : ASKED_STEPS) {
    if (steps.contains(s.key) && failed(steps[s.key])) out.push_back(s.name);
  }
  const Json sources = steps.value("sources", Json::object());
  for (const AskedStep& s : SOURCE_NAMES) {
    if (sources.is_object() && sources.contains(s.key) && source_failed(sources[s.key]))
      out.push_back(s.name);
  }
  return out;
}

std::string unfinished_steps(const Json& steps, const Json& sources_failed) {
  std::vector<std::string> not_run, partial, said;
  if (steps.is_object()) {
    for (const AskedStep& s : ASKED_STEPS) {
      if (!steps.contains(s.key)) continue;
      const std::string outcome = outcome_of(steps[s.key]);
      if (outcome == NOT_RUN) not_run.push_back(s.name);
      if (outcome == PARTIAL) partial.push_back(s.name);
    }
  }
  std::vector<std::string> f = failed_steps(steps);
  // A source whose read failed whole beside a kept file: the step's words
  // are the file's too, the entry keeps the failure.
  for (const Json& s : sources_failed.is_array() ? sources_failed : Json::array()) {
    if (!s.is_object()) continue;
    // A source that failed in part names its parts, as its read kept them
    // ("Google Search Console's URL Inspection").
    const std::string name = s.value("name", std::string());
    const Json parts = s.value("parts", Json::array());
    if (!s.value("whole", false) && parts.is_array() && !parts.empty() && !name.empty() &&
        std::find(f.begin(), f.end(), name) == f.end() &&
        std::find(partial.begin(), partial.end(), name) == partial.end()) {
      std::vector<std::string> named;
      for (const Json& p : parts)
        if (p.is_string()) named.push_back(p.get<std::string>());
      f.push_back(terminal_safe(name + (name.ends_with('s') ? "' " : "'s ") + and_list(named)));
    }
    if (!s.value("whole", false)) continue;
    for (const AskedStep& kept : IMPORTED_NAMES) {
      if (s.value("source", std::string()) == kept.key &&
          std::find(f.begin(), f.end(), kept.name) == f.end())
        f.push_back(kept.name);
    }
  }
  if (!f.empty()) said.push_back(and_list(f) + " failed");
  if (!not_run.empty()) said.push_back(and_list(not_run) + " did not run");
  if (!partial.empty()) {
    said.push_back(and_list(partial) + (partial.size() == 1 ? " did only part of its work"
                                                            : " did only part of theirs"));
  }
  return said.empty() ? "" : ", but " + and_list(said) + " (said above)";
}

Json job_crawl(const Json& job) {
  const std::string run = job.value("run", std::string());
  if (run.empty()) die("the crawl job did not name its run folder; run the crawl again");
  Json crawl = nullptr;
  for (const Json& c : all_crawls()) {
    if (c.value("run", std::string()) == run) crawl = c;
  }
  if (crawl.is_null()) {
    die("the crawl " + run + " is not among the crawls the engine lists; see `zelto sites`");
  }
  return crawl;
}

Json crawl_result(const Json& job, const Json& crawl) {
  const std::string run = job.value("run", std::string());
  Json r = Json::object();
  r["run"] = run;
  for (const char* key : {"label", "host", "html200", "urls", "findings", "checks", "open",
                          "tickets", "grade", "completeness", "counts", "capped", "deeper",
                          "partial", "left", "stopped_stage", "sources_failed"}) {
    r[key] = crawl.value(key, Json(nullptr));
  }
  r["fetched"] = job.value("fetched", Json(nullptr));
  r["stopped"] = job.value("stopped", Json(nullptr));
  Json steps = Json::object();
  for (const auto& [key, value] : job.items()) {
    if (key != "run" && key != "fetched" && key != "stopped" && key != "ok") steps[key] = value;
  }
  r["steps"] = steps;
  return r;
}

// What keeps the crawl from standing for its site, as the site's readers
// and the gate will read it: its URL limit's sentence, else the run list's
// words (a stop the person made is said on the first line). A stop in a
// step after the fetch left every URL fetched and checked.
std::string not_whole_line(const Json& r, bool stopped) {
  const Json capped = r.value("capped", Json(nullptr)), partial = r.value("partial", Json(nullptr));
  if (capped.is_string() && !capped.get<std::string>().empty())
    return "\nNot the whole site: " + terminal_safe(capped.get<std::string>()) +
           ", so its checks cover only what it fetched";
  if (stopped || !partial.is_string() || partial.get<std::string>().empty()) return "";
  const std::string why = terminal_safe(partial.get<std::string>());
  if (r.value("stopped_stage", Json(nullptr)).is_string() && r.value("left", Json(0)) == Json(0))
    return "\nNot whole: this crawl " + why + "; every URL was fetched and checked";
  // A stop the person did not make (the disk, the site) is said with its
  // own sentence.
  std::string by;
  if (const Json said = r.value("stopped", Json(nullptr));
      said.is_string() && !said.get<std::string>().empty())
    by = " (" + terminal_safe(runs::stop_words_outside(said.get<std::string>())) + ")";
  return "\nNot the whole site: this crawl " + why + by +
         ", so its checks cover only what it fetched";
}

// The first words: "Done in 42 seconds", or, for a crawl the site or the
// disk stopped, "Stopped after 71 seconds by the site's slowness after 1
// fetched" (the stop's words up to its reason, which the line "Not the
// whole site" gives whole).
std::string summary_opening(const Json& r, const std::string& seconds, bool stopped) {
  const Json said = r.value("stopped", Json(nullptr));
  if (stopped || !said.is_string() || said.get<std::string>().empty())
    return "Done in " + counted(seconds, "second", "seconds");
  const std::string words = said.get<std::string>();
  const std::string by = words.substr(0, words.find_first_of(":;"));
  return "Stopped after " + counted(seconds, "second", "seconds") + " " +
         terminal_safe(runs::stop_words_outside(by));
}

std::string summary(const Json& r, double sec, bool stopped) {
  auto at = [&](const char* key) { return r.value(key, Json(nullptr)); };
  for (const char* key :
       {"label", "run", "html200", "urls", "findings", "checks", "open", "tickets"}) {
    if (!r.contains(key)) die(std::string("the job's result has no \"") + key + "\"; update Zelto");
  }
  const std::string seconds = fixed(sec, 0);
  // The crawl's counts (one definition for every surface) when the entry
  // carries them: HTML pages, the flags of the counted checks, the checks
  // that ran of those counted, and the flagged checks by type.
  const Json counts = at("counts").is_object() ? at("counts") : Json::object();
  auto count_of = [&](const char* key, const char* fallback) {
    return counts.contains(key) ? counts[key] : at(fallback);
  };
  std::string checks = counted(at("checks"), "check", "checks");
  if (counts.contains("ran")) {
    checks = counted(counts["ran"], "check that ran", "checks that ran") + " of " +
             n(count_of("checks", "checks"));
  }
  const std::string but = unfinished_steps(at("steps"), at("sources_failed"));
  // A stop in a step after the fetching names that step ("by the user
  // during Lighthouse; Resume continues it").
  std::string during;
  if (stopped && at("stopped").is_string()) {
    const std::string said = at("stopped").get<std::string>();
    const std::size_t from = said.find(" during ");
    if (from != std::string::npos)
      during = runs::stop_words_outside(said.substr(from, said.find(';', from) - from) +
                                        " (Resume goes on there)");
  }
  std::string text = summary_opening(r, seconds, stopped) +
                     (stopped ? ", stopped by you" + terminal_safe(during) : "") + but + ": " +
                     n(at("label")) + " (" + n(at("run")) + "), " +
                     counted(count_of("html_pages", "html200"), "HTML page", "HTML pages") +
                     " of " + counted(at("urls"), "URL", "URLs") + ", " +
                     (counts.contains("flags") ? counted(counts["flags"], "flag", "flags")
                                               : counted(at("findings"), "finding", "findings")) +
                     " from " + checks + ", " + counted(at("open"), "open ticket", "open tickets") +
                     " of " + n(at("tickets"));
  if (counts.contains("must_fix")) {
    text +=
        "\nFlagged checks: " + counted(counts["must_fix"], "Must Fix check", "Must Fix checks") +
        " (with a Must Fix flag), " + counted(counts["review"], "Review check", "Review checks") +
        " (flagged, none Must Fix)";
  }
  Json grade = at("grade");
  if (!grade.is_null() && !grade.empty()) {
    if (!grade.is_array()) die("the job's grade is not a list of texts; update Zelto");
    std::string joined;
    for (const Json& g : grade) joined += (joined.empty() ? "" : "; ") + n(g);
    text += "\nGrade: " + joined;
  }
  text += imported_lines(at("steps"));
  text += dataforseo_line(at("steps"));
  text += not_whole_line(r, stopped);
  text += "\nSee it: zelto pages " + n(at("run")) + "   or open it in the Zelto app";
  return text;
}

void cmd_crawl(const Args& a) {
  const std::string url = a["url"].get<std::string>();
  if (!good_start(url)) die(BAD_START, EXIT_USAGE);
  const std::vector<std::string> words = job_words(a, url);
  Json baseline = nullptr;
  const std::string base_ref = a.value("baseline", Json(nullptr)).is_string()
                                   ? a["baseline"].get<std::string>()
                                   : std::string();
  // A baseline that cannot be compared with is refused before the crawl.
  if (!base_ref.empty()) {
    refuse_part_asked(words);
    baseline = resolve(base_ref);
    refuse_partial_baseline(baseline);
  }
  JobOutcome job = run_job(words, a, true);
  const Json crawl = job_crawl(job.result);
  Json r = crawl_result(job.result, crawl);
  if (baseline.is_null()) {
    if (a.value("json", false)) {
      out() << dumps(r, {.indent = 1}) << '\n';
    } else {
      out() << summary(r, job.seconds, job.stopped) << '\n';
    }
    return;
  }
  err_line(summary(r, job.seconds, job.stopped));
  refuse_partial(crawl);
  gate(r["run"].get<std::string>(), baseline["run"].get<std::string>(), a);
}

}  // namespace zelto::cli

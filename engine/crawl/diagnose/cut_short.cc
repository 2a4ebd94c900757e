// The problem of a crawl that did not end whole, in the run list's words:
// what cut it short, and what to do.
#include "facts.h"
#include "folders/runs/runs.h"

namespace zelto::diagnose {

namespace {

struct Remedy {
  const char* state;
  const char* setting;  // nullptr: no setting applies
  const char* why;      // "" : the entry's own words say it
  const char* to;
  const char* where;
};

// What each way of ending short asks of the person, by the run list's state.
constexpr Remedy REMEDIES[] = {
    {"limit", "max_urls", "", "0", "New crawl › Scope and limits"},
    {"interrupted", nullptr,
     "the crawl's job ended before the crawl did (its terminal or the app was closed, or the job "
     "was killed), so later steps such as the checks may not have run",
     "resume it in the Zelto app, or crawl again", "Historical Data › the crawl › Resume"},
    {"running", nullptr, "the crawl is still running: this is what it shows so far",
     "wait for it to end", "Historical Data › the crawl"},
    {"stopped", nullptr, "", "resume it in the Zelto app, or crawl again",
     "Historical Data › the crawl › Resume"},
};

// URLs left queued with no limit known: what was left can be resumed.
constexpr Remedy LEFT_QUEUED = {"limit", nullptr, "", "resume it in the Zelto app, or crawl again",
                                "Historical Data › the crawl › Resume"};

// A depth limit left out the pages deeper than it: no limit reads them.
constexpr Remedy DEPTH = {"done", "max_depth", "", "0", "New crawl \u203a Scope and limits"};

const Remedy* remedy_of(const Json& entry) {
  const std::string state = entry.value("state", std::string());
  const Json capped = entry.value("capped", Json(nullptr));
  const Json opts = entry.value("opts", Json::object());
  const Json depth = opts.is_object() ? opts.value("max_depth", Json(0)) : Json(0);
  if (state == "done" && depth.is_number() && depth.get<long long>() > 0 &&
      entry.value("checks_ran", true) != false)
    return &DEPTH;
  const bool limited = (capped.is_string() && !capped.get<std::string>().empty()) ||
                       (opts.is_object() && opts.value("max", Json(0)).is_number() &&
                        opts.value("max", Json(0)).get<long long>() > 0);
  if (state == "limit" && !limited) return &LEFT_QUEUED;
  for (const Remedy& r : REMEDIES)
    if (state == r.state) return &r;
  return nullptr;
}

}  // namespace

void add_cut_short_problem(Facts& f) {
  const Json& entry = f.entry;
  if (!entry.is_object() || entry.value("whole", false)) return;
  const std::string words = entry.value("partial", std::string());
  const std::string kind = entry.value("kind", std::string());
  // A part of the site crawled on purpose is not cut short: the scope step
  // names the sample, and the other kinds chose their pages.
  const std::string state = entry.value("state", std::string());
  if (words.empty() || kind == "import" || (kind != "crawl" && runs::ran_to_end(entry))) return;
  // A crawl that fetched nothing read too few pages, and one the site
  // refused has its access problem: those say so.
  if (state == "empty" || state == "blocked") return;
  const Remedy* r = remedy_of(entry);
  Json change = Json::object();
  std::string where = "Historical Data › the crawl";
  if (r) {
    change["setting"] = r->setting ? Json(r->setting) : Json(nullptr);
    std::string why = r->why;
    if (why.empty()) {
      const Json capped = entry.value("capped", Json(nullptr));
      why = capped.is_string() ? capped.get<std::string>() : "the crawl " + words;
    }
    change["why"] = why;
    change["to"] = std::string(r->to) == "0" ? Json(0) : Json(r->to);
    where = r->where;
  } else {
    // It ended, but its checks did not run to their end.
    change["setting"] = nullptr;
    change["why"] = "the checks did not run to their end on this crawl, so it holds no findings";
    change["to"] = "run its checks again in the Zelto app, or crawl again";
  }
  Json evidence = Json::object();
  evidence["state"] = state;
  evidence["urls"] = entry.value("urls", Json(0));
  evidence["left"] = entry.value("left", Json(0));
  evidence["checks_ran"] = entry.value("checks_ran", Json(false));
  f.add("cut_short",
        "The crawl " + words + ": its pages and findings cover only what it fetched and judged",
        evidence, Json::array({change}), where);
}

void add_gave_up_problem(Facts& f) {
  const Json& entry = f.entry;
  if (!entry.is_object()) return;
  if (const std::string words = runs::rendering_gave_up_words(entry); !words.empty()) {
    Json change = Json::object();
    change["setting"] = nullptr;
    change["why"] = "pages Chrome gave up on are judged on their raw HTML, as if not rendered";
    change["to"] = "crawl again";
    f.add("gave_up", "This crawl " + words, entry.value("render", Json::object()),
          Json::array({change}), "Historical Data \u203a the crawl \u203a Overview");
  }
  // A rendering Zelto ended as stuck, or the person skipped, left pages
  // judged on their raw HTML just as pages Chrome gave up on.
  if (const std::string words = runs::rendering_left_words(entry); !words.empty()) {
    Json change = Json::object();
    change["setting"] = nullptr;
    change["why"] = "the pages the rendering left are judged on their raw HTML, as if not rendered";
    change["to"] =
        "Resume the crawl in the Zelto app: it renders the pages left, then runs the "
        "checks again";
    f.add("rendering_left", "This crawl " + words, entry.value("render", Json::object()),
          Json::array({change}), "Historical Data \u203a the crawl \u203a Overview");
  }
  if (const std::string words = runs::field_data_words(entry); !words.empty()) {
    Json change = Json::object();
    change["setting"] = nullptr;
    change["why"] =
        "the checks that need Chrome UX Report field data are not checkable on the addresses "
        "whose read failed";
    change["to"] = "check the Chrome UX Report API key in Settings, Connections, then crawl again";
    Json evidence = entry.value("lighthouse", Json::object());
    std::string what = "This crawl " + words;
    for (const Json& s : entry.value("sources_failed", Json::array())) {
      if (s.value("source", std::string()) != "crux") continue;
      evidence["checks"] = s.value("checks", Json::array());
      const std::size_t n = evidence["checks"].size();
      if (n == 0) break;
      std::string ids;
      for (const Json& id : evidence["checks"])
        ids += (ids.empty() ? "" : ", ") + id.get<std::string>();
      what += "; it left " + std::to_string(n) + (n == 1 ? " check" : " checks") +
              " not checkable: " + ids;
    }
    f.add("field_data", what, evidence, Json::array({change}),
          "Historical Data \u203a the crawl \u203a Overview");
  }
}

}  // namespace zelto::diagnose

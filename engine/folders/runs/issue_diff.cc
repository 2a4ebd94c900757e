// Flags of one crawl against an earlier one, check by check as the crawl's
// counts count them (an alias as its primary, guesses and retired checks
// left out): the checks that flag URLs now and did not before ("new"),
// those that did and no longer do ("fixed"), each as [check id, title,
// URLs flagged], and both flag counts, each as the crawl's counts count
// flags. Known only when the checks ran on both crawls.
//
// The newer crawl speaks only of the pages it reached and of the checks it
// judged: a check is fixed only when the earlier crawl flagged a page the
// newer one fetched (or otherwise settled) and the newer one judged it and
// found nothing. A check
// that did not run on the newer crawl (switched off, or unable to judge a
// page: Lighthouse off, a source not connected), or whose earlier flags were
// all on pages a stopped crawl or an import does not hold, says nothing of
// those flags; nor does a Lighthouse check of the pages the newer crawl
// did not measure. "was" counts the earlier crawl's Must Fix and Review checks
// over that same ground (the checks that flag now, and the fixed ones, each
// by its earlier flags on the pages reached now), "was_urls" each one's
// earlier flagged URLs among the pages reached now, "was_severity" each
// one's side of "was" (a category's screen counts its own checks by it),
// "was_flags" the earlier flags of the checks the newer crawl judged on
// those pages, and "was_html_pages" the earlier HTML pages (all of them, or
// for an import those it holds), so a change against the earlier crawl is
// one figure wherever it is shown.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "core/errors.h"
#include "folders/check_library/check_library.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

// The group whose checks judge the pages Lighthouse measured.
constexpr const char* LIGHTHOUSE_GROUP = "lighthouse";

struct CheckFlags {
  bool ran = false;
  std::set<std::string> lighthouse;  // primary ids of the Lighthouse checks
  long long flags = 0;
  Json ending = Json::object();                        // primary id -> counted_checks' word
  std::map<std::string, std::string> titles;           // primary id -> title
  std::map<std::string, std::set<std::string>> urls;   // primary id -> URLs flagged
  std::map<std::string, std::set<std::string>> fails;  // primary id -> URLs flagged Must Fix
};

bool flagged(const Json& ending, const std::string& id) {
  auto it = ending.find(id);
  return it != ending.end() && (*it == "must_fix" || *it == "review");
}

// A check that judged the crawl (it ran, with or without flags, or found
// nothing on the site to judge).
bool judged(const Json& ending, const std::string& id) {
  auto it = ending.find(id);
  return it != ending.end() && *it != "not_run";
}

long long summed(const std::map<std::string, std::int64_t>& flags) {
  long long n = 0;
  for (const auto& [id, count] : flags) n += count;
  return n;
}

CheckFlags flags_of(sql::Db& db) {
  CheckFlags f;
  if (!db.has_table("checks_run") || !db.has_table("findings")) return f;
  const library::Library& lib = library::shared();
  f.ran = db.scalar("SELECT count(*) FROM checks_run").as_int() > 0;
  f.ending = library::counted_checks(db, lib);
  f.flags = summed(library::counted_flags(db, lib));
  const std::vector<std::string> cols = db.columns("checks_run");
  const bool grouped = std::find(cols.begin(), cols.end(), "grp") != cols.end();
  for (const sql::Row& row :
       db.query(std::string("SELECT check_id, coalesce(title, ''), ") +
                (grouped ? "coalesce(grp, '')" : "''") + " FROM checks_run")) {
    const std::string id = row[0].as_text(), p = lib.primary(id);
    if (id == p || !f.titles.count(p)) f.titles[p] = row[1].as_text();
    if (row[2].as_text() == LIGHTHOUSE_GROUP) f.lighthouse.insert(p);
  }
  db.each("SELECT DISTINCT check_id, url, severity FROM findings", {}, [&](const sql::Row& row) {
    const std::string p = lib.primary(row[0].as_text());
    if (!flagged(f.ending, p)) return true;
    f.urls[p].insert(row[1].as_text());
    if (row[2].as_text() == "fail") f.fails[p].insert(row[1].as_text());
    return true;
  });
  return f;
}

// Whether the newer crawl holds what it knows of a URL, each URL asked
// once: it reached the URL (fetched it, or settled it otherwise: a failure,
// robots.txt's refusal), or neither crawl lists the URL (a finding on the
// site as a whole). A URL the earlier crawl lists and the newer one left in
// its queue, left out of a sample, or never came to (a crawl stopped early,
// a watch of a few pages, an import of some pages), is not held.
class Held {
 public:
  Held(sql::Db& now, sql::Db& before) : now_(now), before_(before) {}
  bool operator()(const std::string& url) {
    auto [it, added] = known_.emplace(url, false);
    if (added) {
      auto row = now_.query_one(std::string("SELECT state IN ") + LEFT_STATES +
                                    " OR (state = 'skipped' AND reason = 'sample') FROM urls "
                                    "WHERE url = ?",
                                {url});
      it->second = row ? (*row)[0].as_int() == 0
                       : !before_.query_one("SELECT 1 FROM urls WHERE url = ?", {url}).has_value();
    }
    return it->second;
  }

 private:
  sql::Db& now_;
  sql::Db& before_;
  std::unordered_map<std::string, bool> known_;
};

// Whether the newer crawl's Lighthouse checks speak of a URL: the newer
// crawl measured it, or neither crawl gave it to Lighthouse (a finding of
// the site's field data, say). A page the earlier crawl measured and the
// newer one did not (a stop during Lighthouse, a smaller sample) says
// nothing of its earlier Lighthouse flags.
class Measured {
 public:
  Measured(sql::Db& now, sql::Db& before) {
    if (now.has_table("lighthouse")) {
      now.each("SELECT url FROM lighthouse WHERE state = 'ok'", {}, [&](const sql::Row& row) {
        now_.insert(row[0].as_text());
        return true;
      });
    }
    if (before.has_table("lighthouse")) {
      before.each("SELECT url FROM lighthouse", {}, [&](const sql::Row& row) {
        before_.insert(row[0].as_text());
        return true;
      });
    }
  }
  bool operator()(const std::string& url) const {
    return now_.count(url) > 0 || before_.count(url) == 0;
  }

 private:
  std::set<std::string> now_, before_;
};

std::string title_of(const CheckFlags& f, const std::string& id) {
  auto it = f.titles.find(id);
  return it == f.titles.end() ? std::string() : it->second;
}

long long count_held(const std::set<std::string>& urls, Held& held,
                     const Measured* measured = nullptr) {
  long long n = 0;
  for (const std::string& u : urls) n += held(u) && (!measured || (*measured)(u)) ? 1 : 0;
  return n;
}

// The earlier crawl's HTML pages (status 200) set against the newer
// crawl's: all of them, unless the newer crawl is an import, which holds
// only the pages its export lists: then those of them it holds.
long long was_html_pages(sql::Db& now, sql::Db& before, Held& held) {
  constexpr const char* pages =
      "SELECT url FROM responses WHERE status = 200 AND content_type LIKE 'text/html%'";
  if (!before.has_table("responses")) return 0;
  auto mode = now.has_table("settings")
                  ? now.query_one("SELECT value FROM settings WHERE key = 'mode'")
                  : std::nullopt;
  if (!mode || (*mode)[0].is_null() || (*mode)[0].as_text() != "import") {
    return before.scalar(std::string("SELECT count(*) FROM (") + pages + ")").as_int();
  }
  long long n = 0;
  before.each(pages, {}, [&](const sql::Row& row) {
    n += held(row[0].as_text()) ? 1 : 0;
    return true;
  });
  return n;
}

}  // namespace

Json issue_diff(const fs::path& runs, const std::string& pair) {
  auto tab = pair.find('\t');
  if (tab == std::string::npos) {
    throw Error(
        "The flag comparison needs two crawls: the run folder name, a tab, and the earlier run "
        "folder name.");
  }
  std::string run = pair.substr(0, tab), earlier = pair.substr(tab + 1);
  sql::Db now_db = open_crawl_db(crawl_folder(runs, run));
  sql::Db before_db = open_crawl_db(crawl_folder(runs, earlier));
  const CheckFlags now = flags_of(now_db);
  const CheckFlags before = flags_of(before_db);
  if (!now.ran || !before.ran) {
    return Json{{"known", false},
                {"why",
                 "The checks have not run on both crawls, so their flags cannot be "
                 "compared."}};
  }
  Held held(now_db, before_db);
  const Measured measured(now_db, before_db);
  Json fresh = Json::array(), fixed = Json::array(), was_urls = Json::object(),
       was_severity = Json::object();
  Json was = {{"must_fix", 0}, {"review", 0}};
  // New only where the earlier crawl judged the check and found nothing: a
  // check the earlier crawl did not run (Lighthouse off, a source not
  // connected, a check it did not have) was not checked before.
  for (const auto& [id, urls] : now.urls) {
    if (!flagged(before.ending, id) && judged(before.ending, id)) {
      fresh.push_back(Json::array({id, title_of(now, id), static_cast<long long>(urls.size())}));
    }
  }
  for (const auto& [id, urls] : before.urls) {
    const Measured* lighthouse = now.lighthouse.count(id) ? &measured : nullptr;
    const long long seen = count_held(urls, held, lighthouse);
    const bool flags_now = flagged(now.ending, id);
    const bool resolved = !flags_now && seen > 0 && judged(now.ending, id);
    if (resolved) {
      fixed.push_back(Json::array({id, title_of(before, id), seen}));
    }
    if (!flags_now && !resolved) continue;
    was_urls[id] = seen;
    // Its earlier severity on the pages held now: a check whose Must Fix
    // flags were all on pages the newer crawl never came to was Review here.
    std::string key = before.ending[id].get<std::string>();
    if (seen > 0) {
      auto fails = before.fails.find(id);
      const bool fix =
          fails != before.fails.end() && count_held(fails->second, held, lighthouse) > 0;
      key = fix ? "must_fix" : "review";
    }
    was[key] = was[key].get<long long>() + 1;
    was_severity[id] = key;
  }
  // The earlier flags counted as the crawl's counts count them, over the
  // checks the newer crawl judged and the pages it holds.
  const long long was_flags = summed(library::counted_flags(
      before_db, library::shared(), [&](const std::string& p, const std::string& url) {
        return judged(now.ending, p) && held(url) && (!now.lighthouse.count(p) || measured(url));
      }));
  return Json{{"known", true},
              {"new", fresh},
              {"fixed", fixed},
              {"flags", now.flags},
              {"was_flags", was_flags},
              {"was", was},
              {"was_urls", was_urls},
              {"was_severity", was_severity},
              {"was_html_pages", was_html_pages(now_db, before_db, held)},
              {"compared_with", earlier}};
}

}  // namespace zelto::runs

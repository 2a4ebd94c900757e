// Flags of one crawl against an earlier one, check by check as the crawl's
// counts count them (an alias as its primary, guesses and retired checks
// left out): the checks that flag URLs now and did not before ("new"),
// those that did and no longer do ("fixed"), each as [check id, title,
// URLs flagged], and both flag counts, each as the crawl's counts count
// flags over the checks both crawls judged. Known only when the checks ran
// on both crawls.
//
// A change is only on a page both crawls' checks read: each audit keeps
// the pages each check could not read (check_library reads.h: a page whose
// fetch failed, one a source failed for, every page of a check whose
// evidence is not all there), and a flag is fixed only where the newer
// crawl's check read the page, new only where the earlier one's did. A
// crawl audited before that was kept reads as its checks reading every page
// it reached, under the rules below (the rule it was compared by then).
//
// A change is only what both crawls judged. The newer crawl speaks only of
// the pages it reached and of the checks it judged: a check is fixed only
// when the earlier crawl flagged a page the newer one fetched (or tried to,
// or found refused by robots.txt) and the newer one judged it and found
// nothing. A page the newer crawl left in its queue, kept out by its depth
// limit, left out of a sample or never came to says nothing of its earlier
// flags. A check that did not run on the newer crawl (switched off, or
// unable to judge a page: Lighthouse off, a source not connected) says
// nothing; nor does a Lighthouse check of the pages the newer crawl did not
// measure. A check that judges a page by the other pages a crawl holds (the
// library marks it `across_pages`: a duplicate, a template's or family's
// norm, the links into a page, a share or ranking of the site's pages, the
// answer of a page it names) says nothing unless both crawls reached the
// whole site and the newer one holds every page the earlier one held and
// every page the check flagged before: a title whose twin was never
// fetched is no resolved duplicate, and a page whose template's other
// pages a stopped crawl never fetched has no norm to miss. A check
// that reads the rendered page says nothing of a page one crawl rendered
// and the other did not (a rendering ended as stuck, skipped, given up on
// the page): it judged the raw HTML there, and the rendering, not the
// site, would read as changed.
//
// "was" counts the earlier crawl's Must Fix and Review checks over that
// same ground (the checks that flag now, and the fixed ones, each by its
// earlier flags on the pages reached now), "was_urls" each one's earlier
// flagged URLs among the pages reached now, "was_severity" each one's side
// of "was" (a category's screen counts its own checks by it), "was_flags"
// the earlier flags of the compared checks on those pages, "flags" the
// newer crawl's flags of the same checks, and "was_html_pages" the earlier
// HTML pages (all of them, or for a crawl that reached only part of them
// those it holds), so a change against the earlier crawl is one figure
// wherever it is shown. "partial" says the newer crawl did not reach every
// page of the earlier one, so the comparison stands on the
// "was_html_pages" pages both reached (a page the newer crawl asked for
// and got no answer from is reached: only its checks did not read it).
// "pages_read_kept" says either crawl's audit kept what each check read.
//
// A finding of a check that judges a page by other pages names the pages
// it stands on where the audit made it (check_library reads.h: a duplicate
// group, a hub's pages; an orphan's own page, its crawl's link graph
// walking a page not read with the links a crawl last read on it): it is
// new only where the earlier crawl's check read its page and those pages,
// fixed only where the newer one's did. Such a check that named none
// stands on every page, and a page one crawl read and the other did not
// (its fetch failed, it answered an error) sets its flags apart whole.
// "set_apart" says which flags were left out of the comparison, each as
// [check id, title, flags, why]: "partial" (a crawl reached part of the
// site) or "unread" (they stand on a page one crawl did not read).
// "counts" gives each compared check with flags in either crawl its flags
// now and before on the pages both crawls' checks read ({"urls", "was"}),
// a growth on like ground; a check set apart whole has none.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/errors.h"
#include "core/name_hash.h"
#include "folders/check_library/audit_cover.h"
#include "folders/check_library/check_library.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

// The group whose checks judge the pages Lighthouse measured.
constexpr const char* LIGHTHOUSE_GROUP = "lighthouse";
// The reason a URL robots.txt refused is skipped with.
constexpr const char* ROBOTS_REASON = "robots";
// A check whose basis (what it says it reads) names one of these reads the
// rendered page where the crawl rendered it: the rendered HTML, or the
// browser audits made in it (CO-031's key pages).
constexpr std::string_view RENDERED_BASES[] = {"render", "browser audit"};

bool reads_rendered(std::string_view basis) {
  return std::any_of(std::begin(RENDERED_BASES), std::end(RENDERED_BASES),
                     [&](std::string_view word) { return basis.find(word) != basis.npos; });
}

struct CheckFlags {
  bool ran = false;
  std::set<std::string> lighthouse;  // primary ids of the Lighthouse checks
  std::set<std::string> across;      // primary ids of the checks that judge a page by others
  std::set<std::string> rendering;   // primary ids of the checks that read the rendered pages
  long long flags = 0;
  Json ending = Json::object();                        // primary id -> counted_checks' word
  std::map<std::string, std::string> titles;           // primary id -> title
  std::map<std::string, std::set<std::string>> urls;   // primary id -> URLs flagged
  std::map<std::string, std::set<std::string>> fails;  // primary id -> URLs flagged Must Fix
  library::Reads reads;                                // what each check read
  // Whether the check `id` read `url`: it flagged it, or its audit kept
  // that it read it (a crawl that kept no such field: every page).
  bool read(const std::string& id, const std::string& url) const {
    auto it = urls.find(id);
    return (it != urls.end() && it->second.count(url)) || reads.read(id, url);
  }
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
  f.reads = library::reads_of(db, lib);
  f.ending = library::counted_checks(db, lib);
  f.flags = summed(library::counted_flags(db, lib));
  const std::vector<std::string> cols = db.columns("checks_run");
  const bool grouped = std::find(cols.begin(), cols.end(), "grp") != cols.end();
  const bool based = std::find(cols.begin(), cols.end(), "needs") != cols.end();
  for (const sql::Row& row :
       db.query(std::string("SELECT check_id, coalesce(title, ''), ") +
                (grouped ? "coalesce(grp, '')" : "''") + ", " +
                (based ? "coalesce(needs, '')" : "''") + " FROM checks_run")) {
    const std::string id = row[0].as_text(), p = lib.primary(id);
    if (id == p || !f.titles.count(p)) f.titles[p] = row[1].as_text();
    std::string group = row[2].as_text();
    if (group.empty()) group = lib.entry(p).value("group", std::string());
    if (group == LIGHTHOUSE_GROUP) f.lighthouse.insert(p);
    if (lib.across_pages(p)) f.across.insert(p);
    if (reads_rendered(row[3].as_text())) f.rendering.insert(p);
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
// once: it fetched the URL or tried to (a failure is judged), robots.txt
// refused it, it left the URL aside exactly as the earlier crawl did, or
// neither crawl lists the URL (a finding on the site as a whole). A URL
// the earlier crawl lists and the newer one left in its queue, kept out by
// its depth limit, left out of a sample or never came to (a crawl stopped
// early, a watch of a few pages, an import of some pages), is not held; nor
// is a URL it fetched after the audit whose findings it holds began (a
// crawl resumed whose new checks did not end holds the earlier audit's).
class Held {
 public:
  Held(sql::Db& now, sql::Db& before)
      : now_(now), before_(before), cover_(library::audit_cover(now)) {}
  bool operator()(const std::string& url) {
    auto [it, added] = known_.emplace(url, false);
    if (added) it->second = reached(url);
    return it->second;
  }
  // The same without keeping the answer (a pass over every page).
  bool peek(const std::string& url) {
    auto it = known_.find(url);
    return it != known_.end() ? it->second : reached(url);
  }

 private:
  bool reached(const std::string& url) {
    auto row = now_.query_one("SELECT state, coalesce(reason, '') FROM urls WHERE url = ?", {url});
    auto earlier =
        before_.query_one("SELECT state, coalesce(reason, '') FROM urls WHERE url = ?", {url});
    if (!row) return !earlier.has_value();
    // A URL the newer crawl came to after the audit whose findings it holds
    // (a resume whose checks did not end) was read by no check.
    if (!library::audit_ran_on(now_, cover_, url)) return false;
    const std::string state = (*row)[0].as_text(), reason = (*row)[1].as_text();
    if (state == "fetched" || state == "failed") return true;
    if (state == "skipped" && reason == ROBOTS_REASON) return true;
    return state == "skipped" && earlier && (*earlier)[0].as_text() == state &&
           (*earlier)[1].as_text() == reason;
  }

  sql::Db& now_;
  sql::Db& before_;
  const library::AuditCover cover_;
  NameMap<bool> known_;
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

// Whether both crawls judged a URL on the same HTML: both rendered it in
// Chrome, or neither did.
class RenderedAlike {
 public:
  RenderedAlike(sql::Db& now, sql::Db& before) : now_(rendered(now)), before_(rendered(before)) {}
  bool operator()(const std::string& url) const { return now_.count(url) == before_.count(url); }

 private:
  static std::set<std::string> rendered(sql::Db& db) {
    std::set<std::string> out;
    if (!db.has_table("rendered")) return out;
    db.each("SELECT url FROM rendered WHERE state = 'rendered'", {}, [&](const sql::Row& row) {
      out.insert(row[0].as_text());
      return true;
    });
    return out;
  }

  std::set<std::string> now_, before_;
};

std::string title_of(const CheckFlags& f, const std::string& id) {
  auto it = f.titles.find(id);
  return it == f.titles.end() ? std::string() : it->second;
}

// Whether a URL of the check `id` speaks of a change: the newer crawl holds
// it, and where the check reads what Lighthouse measured or the rendered
// page, both crawls read it alike.
class Speaks {
 public:
  Speaks(const CheckFlags& now, const CheckFlags& before, Held& held, const Measured& measured,
         const RenderedAlike& alike)
      : now_(now), before_(before), held_(held), measured_(measured), alike_(alike) {}
  // Of a URL the earlier crawl flagged: the newer crawl's check read it too,
  // and the pages the earlier finding stands on.
  bool operator()(const std::string& id, const std::string& url) const {
    return held_(url) && (!now_.lighthouse.count(id) || measured_(url)) &&
           (!rendering(id) || alike_(url)) && now_.read(id, url) &&
           read_all(now_, before_.reads.stands_on(id, url), id);
  }
  // The same of a URL the newer crawl flags now (it holds it): the earlier
  // crawl's check read it too, and the pages the finding stands on.
  bool now(const std::string& id, const std::string& url) const {
    return (!rendering(id) || alike_(url)) && before_.read(id, url) &&
           read_all(before_, now_.reads.stands_on(id, url), id);
  }

 private:
  bool rendering(const std::string& id) const {
    return now_.rendering.count(id) > 0 || before_.rendering.count(id) > 0;
  }
  static bool read_all(const CheckFlags& f, const std::set<std::string>& pages,
                       const std::string& id) {
    return std::all_of(pages.begin(), pages.end(),
                       [&](const std::string& page) { return f.read(id, page); });
  }

  const CheckFlags& now_;
  const CheckFlags& before_;
  Held& held_;
  const Measured& measured_;
  const RenderedAlike& alike_;
};

long long count_speaking(const std::string& id, const std::set<std::string>& urls,
                         const Speaks& speaks) {
  long long n = 0;
  for (const std::string& u : urls) n += speaks(id, u) ? 1 : 0;
  return n;
}

// The earlier crawl's HTML pages (status 200) the newer crawl holds, and
// whether the newer crawl reached part of what the earlier one fetched (a
// stop, a depth or URL limit, a watch, an import of some pages): fewer of
// those pages, or any other URL the earlier crawl fetched or tried (its
// 404s, its 500s, its images), whose flags the newer crawl cannot repeat.
struct Ground {
  long long pages = 0;
  bool partial = false;
};

Ground ground_of(sql::Db& before, Held& held) {
  Ground g;
  if (!before.has_table("responses")) return g;
  long long all = 0;
  before.each("SELECT url FROM responses WHERE status = 200 AND content_type LIKE 'text/html%'", {},
              [&](const sql::Row& row) {
                ++all;
                g.pages += held.peek(row[0].as_text()) ? 1 : 0;
                return true;
              });
  g.partial = g.pages < all;
  if (g.partial || !before.has_table("urls")) return g;
  before.each("SELECT url FROM urls WHERE state IN ('fetched', 'failed')", {},
              [&](const sql::Row& row) {
                g.partial = !held.peek(row[0].as_text());
                return !g.partial;
              });
  return g;
}

// Whether a crawl reached the whole site: it ended whole, or was stopped in
// a step after the fetch once every URL was fetched. A crawl stopped early,
// one that reached its URL or depth limit, a sample, a watch, a list or
// sections crawl, an import of some pages, a crawl still running did not.
bool reached_site(const fs::path& dir) {
  const Json entry = crawl_entry(dir);
  if (!entry.is_object()) return false;
  if (partial_words(entry).empty()) return true;
  const Json part = partial_of(entry);
  return part.is_object() && part.value("pages", std::string()) == "whole";
}

// The checks whose flags say nothing of a change: every check that judges a
// page by the other pages when either crawl did not reach the whole site
// (`whole` false), and otherwise such a check when the newer crawl misses
// one of the pages it flagged before. (A check that reads a field an
// import's export did not carry is not judged on the import: the audit says
// it could not run.)
// Why a check's flags were set apart.
constexpr const char* APART_PARTIAL = "partial";  // a crawl reached part of the site
constexpr const char* APART_UNREAD = "unread";    // they stand on a page one crawl did not read

std::map<std::string, std::string> not_compared(const CheckFlags& now, const CheckFlags& before,
                                                Held& held, bool whole, bool unread_differ) {
  std::map<std::string, std::string> out;
  if (!whole) {
    for (const auto* f : {&now, &before})
      for (const std::string& id : f->across) out.emplace(id, APART_PARTIAL);
    return out;
  }
  for (const auto& [id, urls] : before.urls) {
    if (!now.across.count(id) && !before.across.count(id)) continue;
    if (!std::all_of(urls.begin(), urls.end(), [&](const std::string& u) { return held(u); }))
      out.emplace(id, APART_PARTIAL);
  }
  // A check that judges a page by every other page and named none of them
  // stands on each page: one that a crawl read and the other did not
  // leaves its flags unjudged.
  if (unread_differ) {
    for (const auto* f : {&now, &before}) {
      for (const std::string& id : f->across)
        if (!now.reads.named(id) || !before.reads.named(id)) out.emplace(id, APART_UNREAD);
    }
  }
  return out;
}

// Whether a page one crawl read is one the other crawl holds and did not
// read (its fetch failed, it answered an error where it had answered).
bool read_by_one(sql::Db& db, const CheckFlags& reader, const CheckFlags& other) {
  for (const std::string& url : other.reads.unread_by_all()) {
    if (reader.reads.unread_by_all().count(url)) continue;
    if (db.query_one("SELECT 1 FROM responses WHERE url = ? AND status < 400", {url})) return true;
  }
  return false;
}

bool unread_differ(sql::Db& now_db, sql::Db& before_db, const CheckFlags& now,
                   const CheckFlags& before) {
  return (before_db.has_table("responses") && read_by_one(before_db, before, now)) ||
         (now_db.has_table("responses") && read_by_one(now_db, now, before));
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
  const fs::path now_dir = crawl_folder(runs, run), before_dir = crawl_folder(runs, earlier);
  sql::Db now_db = open_crawl_db(now_dir);
  sql::Db before_db = open_crawl_db(before_dir);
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
  const RenderedAlike alike(now_db, before_db);
  const Speaks speaks(now, before, held, measured, alike);
  const Ground ground = ground_of(before_db, held);
  const bool whole = !ground.partial && reached_site(now_dir) && reached_site(before_dir);
  const std::map<std::string, std::string> apart =
      not_compared(now, before, held, whole, unread_differ(now_db, before_db, now, before));
  auto both_judged = [&](const std::string& id) {
    return judged(now.ending, id) && judged(before.ending, id);
  };
  // A check compared: judged by both crawls, and able to speak of a change.
  auto compared = [&](const std::string& id) { return both_judged(id) && !apart.count(id); };
  // The flags set apart, by check: [flags, why].
  std::map<std::string, std::pair<long long, std::string>> set_apart;
  auto set_aside = [&](const std::string& id, long long n, const std::string& why) {
    if (n <= 0) return;
    auto [at, fresh_id] = set_apart.emplace(id, std::pair(0LL, why));
    at->second.first += n;
  };
  Json fresh = Json::array(), fixed = Json::array(), was_urls = Json::object(),
       was_severity = Json::object();
  Json was = {{"must_fix", 0}, {"review", 0}};
  // New only where the earlier crawl judged the check and found nothing: a
  // check the earlier crawl did not run (Lighthouse off, a source not
  // connected, a check it did not have) was not checked before.
  // Each compared check's flags on the pages both crawls' checks read, now
  // and before ({"urls", "was"}), for a growth measured on like ground.
  Json counts = Json::object();
  for (const auto& [id, urls] : now.urls) {
    if (!both_judged(id)) continue;
    const std::set<std::string>* earlier_urls = nullptr;
    if (auto b = before.urls.find(id); b != before.urls.end()) earlier_urls = &b->second;
    auto other = [&](const std::string& u) { return earlier_urls && earlier_urls->count(u); };
    if (auto a = apart.find(id); a != apart.end()) {
      set_aside(id, std::count_if(urls.begin(), urls.end(), [&](auto& u) { return !other(u); }),
                a->second);
      continue;
    }
    // The binding is captured under a name of its own: clang 14 captures no
    // structured binding.
    const long long flags_now =
        std::count_if(urls.begin(), urls.end(),
                      [&, &check = id](const std::string& u) { return speaks.now(check, u); });
    set_aside(id,
              std::count_if(urls.begin(), urls.end(),
                            [&, &check = id](const std::string& u) {
                              return !other(u) && !speaks.now(check, u);
                            }),
              APART_UNREAD);
    counts[id] = Json{{"urls", flags_now}, {"was", 0}};
    if (!flagged(before.ending, id) && flags_now > 0)
      fresh.push_back(Json::array({id, title_of(now, id), flags_now}));
  }
  for (const auto& [id, urls] : before.urls) {
    if (!both_judged(id)) continue;
    const std::set<std::string>* newer_urls = nullptr;
    if (auto n = now.urls.find(id); n != now.urls.end()) newer_urls = &n->second;
    auto other = [&](const std::string& u) { return newer_urls && newer_urls->count(u); };
    if (auto a = apart.find(id); a != apart.end()) {
      set_aside(id, std::count_if(urls.begin(), urls.end(), [&](auto& u) { return !other(u); }),
                a->second);
      continue;
    }
    const long long seen = count_speaking(id, urls, speaks);
    set_aside(id,
              std::count_if(urls.begin(), urls.end(),
                            [&, &check = id](const std::string& u) {
                              return !other(u) && held(u) && !speaks(check, u);
                            }),
              APART_UNREAD);
    if (!counts.contains(id)) counts[id] = Json{{"urls", 0}, {"was", 0}};
    counts[id]["was"] = seen;
    const bool flags_now = flagged(now.ending, id);
    const bool resolved = !flags_now && seen > 0;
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
      const bool fix = fails != before.fails.end() && count_speaking(id, fails->second, speaks) > 0;
      key = fix ? "must_fix" : "review";
    }
    was[key] = was[key].get<long long>() + 1;
    was_severity[id] = key;
  }
  // Both flag counts as the crawl's counts count them, over the compared
  // checks; the earlier one over the pages the newer crawl holds.
  const long long flags = summed(library::counted_flags(
      now_db, library::shared(), [&](const std::string& p, const std::string& url) {
        return compared(p) && speaks.now(p, url);
      }));
  const long long was_flags = summed(library::counted_flags(
      before_db, library::shared(),
      [&](const std::string& p, const std::string& url) { return compared(p) && speaks(p, url); }));
  Json apart_list = Json::array();
  for (const auto& [id, n_why] : set_apart) {
    const std::string title = title_of(now, id).empty() ? title_of(before, id) : title_of(now, id);
    apart_list.push_back(Json::array({id, title, n_why.first, n_why.second}));
  }
  return Json{{"known", true},
              {"new", fresh},
              {"set_apart", apart_list},
              {"counts", counts},
              {"fixed", fixed},
              {"flags", flags},
              {"was_flags", was_flags},
              {"was", was},
              {"was_urls", was_urls},
              {"was_severity", was_severity},
              {"was_html_pages", ground.pages},
              {"partial", ground.partial},
              {"pages_read_kept", now.reads.kept() || before.reads.kept()},
              {"compared_with", earlier}};
}

}  // namespace zelto::runs

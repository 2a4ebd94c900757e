// run_checks: the groups, one page pass for every deferred check, the site
// stage.
#include <algorithm>
#include <cstdio>

#include "stage_times.h"
#include "zelto_checks.h"

namespace zelto::checks {

namespace {

bool expects(const Group& g, const std::string& id) {
  return id == "D12" || std::any_of(g.EXPECT.begin(), g.EXPECT.end(),
                                    [&](const auto& p) { return p.first == id; });
}

Json pair(std::size_t a, std::size_t b) {
  return Json::array({a, b});
}

void check_stop(const RunOptions& o) {
  if (o.stop && o.stop()) throw Stopped("The checks were stopped by the user.");
}

// Resets the context's flags however the run ends.
struct Flags {
  Crawl& c;
  ~Flags() {
    c.flat = false;
    c.deferred = false;
    c.current.reset();
  }
};

// The page pass reads in batches of this many pages, each batch inside one
// short read transaction: the per-page reads (headers, bodies) then take
// the database lock once a batch instead of once a query, and a crawl that
// writes meanwhile waits at most one batch, never the whole pass.
constexpr std::size_t kReadBatch = 256;

// A read transaction the page pass opened, closed however the pass ends. A
// transaction already open (a check's writes) is left to its owner.
class ReadBatch {
 public:
  explicit ReadBatch(sql::Db& db) : db_(db) {}
  ~ReadBatch() {
    try {
      close();
    } catch (const std::exception&) {
      // closing a read transaction loses nothing
    }
  }
  void open() {
    if (db_.in_transaction()) return;
    db_.execute("BEGIN");
    mine_ = true;
  }
  void close() {
    if (!mine_) return;
    mine_ = false;
    db_.commit();
  }

 private:
  sql::Db& db_;
  bool mine_ = false;
};

// The basis a deferred outcome names before it is resolved ("" when it
// names none).
std::string basis_of(const Outcome& o) {
  if (auto* p = std::get_if<std::shared_ptr<Pending>>(&o)) return (*p)->basis();
  if (auto* l = std::get_if<std::shared_ptr<Later>>(&o)) return (*l)->basis;
  return std::get<Final>(o).needs;
}

// Resolves one check's outcome in the site stage. A check whose done() or
// Later fails is not checkable, the message in its basis and on standard
// error; the other checks go on.
Final resolve_guarded(const std::string& id, Outcome outcome) {
  std::string basis = basis_of(outcome);
  try {
    return resolve(std::move(outcome));
  } catch (const Stopped&) {
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "The check %s failed and is shown as not checkable: %s\n", id.c_str(),
                 e.what());
    std::fflush(stderr);
    if (basis.empty()) basis = "the stored crawl";
    return Final{{}, 0, 1, basis + " (this check failed: " + e.what() + ")"};
  }
}

}  // namespace

RunResult run_checks(Crawl& crawl, const RunOptions& o) {
  Report report = o.report ? o.report : [](bool, const Json&) {};
  RunResult out;
  Results R;
  StageTimes times;
  Flags restore{crawl};
  crawl.flat = true;
  crawl.deferred = true;

  std::vector<GroupEntry> GS;
  for (auto& e : groups(o.folder)) {
    if (o.only.empty() || std::find(o.only.begin(), o.only.end(), e.name) != o.only.end()) {
      GS.push_back(e);
    }
  }
  const std::size_t n = GS.size();
  Json order = Json::array();
  for (const auto& e : GS) order.push_back(e.name);
  report(true, Json{{"st", "prep"}, {"prep", pair(0, n)}, {"order", order}});

  std::vector<std::set<std::string>> wants(n);
  for (std::size_t k = 0; k < n; ++k) {
    check_stop(o);
    const GroupEntry& e = GS[k];
    std::size_t before = crawl.pending.size();
    times.begin("prep " + e.name);
    Results got = e.group->run(crawl);
    times.end();
    for (auto& [id, outcome] : got) {
      if (!expects(*e.group, id)) continue;
      store(R, id, std::move(outcome));
      out.group_of[id] = e.name;
    }
    for (const auto& [id, level] : e.group->SEVERITY) out.severities[id] = level;
    // Visitors over one page list share its set: each set is merged once.
    std::set<const void*> merged;
    for (std::size_t i = before; i < crawl.pending.size(); ++i) {
      const PageSet& set = crawl.pending[i]->set;
      if (merged.insert(set.shared().get()).second) wants[k].insert(set.begin(), set.end());
    }
    report(true, Json{{"st", "prep"}, {"prep", pair(k + 1, n)}});
  }

  auto visitors = std::move(crawl.pending);
  crawl.pending = {};
  std::set<std::string> all;
  std::set<const void*> merged;
  for (const auto& v : visitors) {
    if (merged.insert(v->set.shared().get()).second) all.insert(v->set.begin(), v->set.end());
  }
  std::vector<std::string> pages(all.begin(), all.end());  // code-point order
  const std::size_t N = pages.size();

  std::vector<std::size_t> done(n, 0);
  auto g_field = [&](bool full) {
    Json g = Json::object();
    for (std::size_t k = 0; k < n; ++k) {
      g[GS[k].name] = pair(full ? wants[k].size() : done[k], wants[k].size());
    }
    return g;
  };
  report(true, Json{{"st", "pages"}, {"p", pair(0, N)}, {"g", g_field(false)}});

  // Every page list is sorted as the pages are, so each is walked along
  // with them by a cursor of its own (visitors over one list share it)
  // instead of looked up for every page.
  struct Cursor {
    PageSet::Set::const_iterator at, end;
    bool here = false;
  };
  std::map<const void*, Cursor> cursors;
  std::vector<Cursor*> cursor_of;
  for (const auto& v : visitors) {
    auto [it, fresh] =
        cursors.try_emplace(v->set.shared().get(), Cursor{v->set.begin(), v->set.end()});
    cursor_of.push_back(&it->second);
  }
  std::vector<std::set<std::string>::const_iterator> want_at;
  for (const auto& w : wants) want_at.push_back(w.begin());

  times.begin("page pass");
  ReadBatch batch(crawl.db);
  // Each HTML page's template pair, kept while its page is parsed.
  std::optional<TemplateRows> templates;
  if (o.only.empty()) templates.emplace(crawl);
  const std::set<std::string>& html = crawl.html();
  for (std::size_t i = 0; i < N; ++i) {
    check_stop(o);
    if (i % kReadBatch == 0) {
      batch.close();
      batch.open();
      if (templates) templates->flush();
    }
    const std::string& url = pages[i];
    crawl.current = url;
    for (auto& [set, c] : cursors) {
      c.here = c.at != c.end && *c.at == url;
      if (c.here) ++c.at;
    }
    for (std::size_t v = 0; v < visitors.size(); ++v) {
      if (cursor_of[v]->here) visitors[v]->page(crawl, url);
    }
    if (templates && html.count(url)) templates->add(url);
    crawl.drop(url);
    for (std::size_t k = 0; k < n; ++k) {
      if (want_at[k] != wants[k].end() && *want_at[k] == url) {
        ++done[k];
        ++want_at[k];
      }
    }
    if (i % kReportEvery == 0) {
      report(false, Json{{"st", "pages"}, {"p", pair(i + 1, N)}, {"g", g_field(false)}});
    }
  }
  if (templates) {
    batch.open();
    templates->flush();
  }
  batch.close();
  times.end();
  // The visitors are let go with the pass: each check's outcome is then held
  // by R alone and its page-pass state freed as soon as it is resolved.
  visitors.clear();
  report(true, Json{{"st", "site"}, {"p", pair(N, N)}, {"g", g_field(true)}});
  // The page lists are let go too: the site stage's findings take their room.
  std::vector<std::string>().swap(pages);
  std::set<std::string>().swap(all);
  std::vector<std::set<std::string>>().swap(wants);
  crawl.current.reset();
  crawl.deferred = false;

  Results resolved;
  for (auto& [id, outcome] : R) {
    check_stop(o);
    times.begin("site " + out.group_of[id]);
    resolved.emplace_back(id, resolve_guarded(id, std::move(outcome)));
    times.end();
  }
  resolved = robots_not_checkable(crawl, std::move(resolved));
  for (auto& [id, outcome] : resolved) {
    out.results.emplace_back(id, std::get<Final>(std::move(outcome)));
  }
  return out;
}

}  // namespace zelto::checks

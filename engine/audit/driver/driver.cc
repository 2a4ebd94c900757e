// run_checks: the groups, one page pass for every deferred check, the site
// stage.
#include <algorithm>
#include <cstdio>

#include "audit/base/import_outcomes.h"
#include "core/heap.h"
#include "driver.h"
#include "stage_times.h"

namespace zelto::checks {

namespace {

bool expects(const Group& g, const std::string& id) {
  return id == "D12" || std::any_of(g.EXPECT.begin(), g.EXPECT.end(),
                                    [&](const auto& p) { return p.first == id; });
}

// A group answered a check its EXPECT does not name: the result cannot be
// filed under a check of the library, so it is left out, and the fault is
// said on standard error (the crawl's log) rather than passed over.
void say_unlisted(const std::string& group, const std::string& id) {
  std::fprintf(stderr,
               "The check group %s returned a result for %s, which its list of checks does not "
               "name, so the result was left out of this audit. The group's list must name every "
               "check it answers.\n",
               group.c_str(), id.c_str());
  std::fflush(stderr);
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

// The pages of the page pass, in code-point order, each named by the entry
// of a visitor's page list (the lists are held by the visitors while the
// pass runs): every page list is sorted as the pages are, so each is walked
// along with them by a cursor of its own (visitors over one list share it)
// instead of looked up for every page, and no second copy of the site's
// addresses is made.
class PagePass {
 public:
  PagePass() = default;
  PagePass(const std::vector<std::shared_ptr<PageVisitor>>& visitors,
           const std::vector<std::size_t>& group_of_visitor, std::size_t groups)
      : wanted(groups, 0), wanted_by_(groups, 0) {
    std::map<const void*, std::size_t> index;
    for (std::size_t v = 0; v < visitors.size(); ++v) {
      const auto& set = visitors[v]->set.shared();
      auto [it, fresh] = index.try_emplace(set.get(), lists_.size());
      if (fresh) lists_.push_back(List{set.get(), {}, {}, false});
      List& l = lists_[it->second];
      if (l.set) l.groups.push_back(group_of_visitor[v]);
      list_of_.push_back(it->second);
    }
    for (List& l : lists_) {
      std::sort(l.groups.begin(), l.groups.end());
      l.groups.erase(std::unique(l.groups.begin(), l.groups.end()), l.groups.end());
    }
    rewind();
    while (const std::string* least = next()) {
      pages.push_back(least);
      const std::vector<char>& by = step(*least);
      for (std::size_t k = 0; k < groups; ++k) wanted[k] += by[k];
    }
    rewind();
  }
  // Moves every cursor past url; gives, per group, whether one of its lists
  // holds url.
  const std::vector<char>& step(const std::string& url) {
    std::fill(wanted_by_.begin(), wanted_by_.end(), 0);
    for (List& l : lists_) {
      l.here = l.set && l.at != l.set->end() && *l.at == url;
      if (!l.here) continue;
      ++l.at;
      for (std::size_t k : l.groups) wanted_by_[k] = 1;
    }
    return wanted_by_;
  }
  // Whether visitor v's list held the page of the last step.
  bool here(std::size_t v) const { return lists_[list_of_[v]].here; }

  std::vector<const std::string*> pages;
  std::vector<std::size_t> wanted;  // per group: the pages its lists hold

 private:
  struct List {
    const PageSet::Set* set;
    std::vector<std::size_t> groups;
    PageSet::Set::const_iterator at;
    bool here;
  };
  void rewind() {
    for (List& l : lists_) {
      if (l.set) l.at = l.set->begin();
    }
  }
  // The least address some cursor points at, nullptr when all are done.
  const std::string* next() const {
    const std::string* least = nullptr;
    for (const List& l : lists_) {
      if (l.set && l.at != l.set->end() && (!least || *l.at < *least)) least = &*l.at;
    }
    return least;
  }
  std::vector<List> lists_;
  std::vector<std::size_t> list_of_;
  std::vector<char> wanted_by_;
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
Final failed(const std::string& id, std::string basis, const std::exception& e) {
  std::fprintf(stderr, "The check %s failed and is shown as not checkable: %s\n", id.c_str(),
               e.what());
  std::fflush(stderr);
  if (basis.empty()) basis = "the stored crawl";
  return Final{{}, 0, 1, basis + " (this check failed: " + e.what() + ")"};
}

Final resolve_guarded(const std::string& id, Outcome outcome) {
  std::string basis = basis_of(outcome);
  try {
    return resolve(std::move(outcome));
  } catch (const Stopped&) {
    throw;
  } catch (const std::exception& e) {
    return failed(id, std::move(basis), e);
  }
}

// Works out a Later outcome until it is none, so that findings it gives
// as a log are written from there too; a Later that fails gives the
// outcome resolve_guarded would.
void open_later(const std::string& id, Outcome& outcome) {
  while (auto* l = std::get_if<std::shared_ptr<Later>>(&outcome)) {
    std::string basis = (*l)->basis;
    try {
      Outcome next = (*l)->fn();
      outcome = std::move(next);
    } catch (const Stopped&) {
      throw;
    } catch (const std::exception& e) {
      outcome = failed(id, std::move(basis), e);
    }
  }
}

std::vector<std::string> ids_of(const Results& R) {
  std::vector<std::string> ids;
  ids.reserve(R.size());
  for (const auto& [id, outcome] : R) ids.push_back(id);
  return ids;
}

// The positions in R of the ids of order, each once, then those order left
// out, in R's order.
std::vector<std::size_t> site_order(const Results& R, const std::vector<std::string>& order) {
  std::map<std::string_view, std::size_t> at;
  for (std::size_t i = 0; i < R.size(); ++i) at.emplace(R[i].first, i);
  std::vector<char> taken(R.size(), 0);
  std::vector<std::size_t> out;
  out.reserve(R.size());
  for (const auto& id : order) {
    auto it = at.find(id);
    if (it == at.end() || taken[it->second]) continue;
    taken[it->second] = 1;
    out.push_back(it->second);
  }
  for (std::size_t i = 0; i < R.size(); ++i) {
    if (!taken[i]) out.push_back(i);
  }
  return out;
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

  // The group whose preparation registered each visitor.
  std::vector<std::size_t> group_of_visitor;
  for (std::size_t k = 0; k < n; ++k) {
    check_stop(o);
    const GroupEntry& e = GS[k];
    std::size_t before = crawl.pending.size();
    times.begin("prep " + e.name);
    Results got;
    {
      // A preparation reads the crawl a query at a time (a page's texts, its
      // links): one read transaction takes the database's lock once for
      // them all, not once a query.
      ReadBatch reads(crawl.db);
      reads.open();
      got = e.group->run(crawl);
    }
    times.end();
    for (auto& [id, outcome] : got) {
      if (!expects(*e.group, id)) {
        say_unlisted(e.name, id);
        out.unlisted.emplace_back(e.name, id);
        continue;
      }
      store(R, id, std::move(outcome));
      out.group_of[id] = e.name;
    }
    for (const auto& [id, level] : e.group->SEVERITY) out.severities[id] = level;
    group_of_visitor.resize(before, k);
    group_of_visitor.resize(crawl.pending.size(), k);
    report(true, Json{{"st", "prep"}, {"prep", pair(k + 1, n)}});
  }

  auto visitors = std::move(crawl.pending);
  crawl.pending = {};
  PagePass pass(visitors, group_of_visitor, n);
  const std::vector<const std::string*>& pages = pass.pages;
  const std::size_t N = pages.size();
  const std::vector<std::size_t> wanted = pass.wanted;

  std::vector<std::size_t> done(n, 0);
  auto g_field = [&](bool full) {
    Json g = Json::object();
    for (std::size_t k = 0; k < n; ++k) {
      g[GS[k].name] = pair(full ? wanted[k] : done[k], wanted[k]);
    }
    return g;
  };
  report(true, Json{{"st", "pages"}, {"p", pair(0, N)}, {"g", g_field(false)}});

  times.begin("page pass");
  ReadBatch batch(crawl.db);
  // Each HTML page's template pair, kept while its page is parsed.
  std::optional<TemplateRows> templates;
  if (o.only.empty()) templates.emplace(crawl);
  const PageList& html = crawl.html();
  for (std::size_t i = 0; i < N; ++i) {
    check_stop(o);
    if (i % kReadBatch == 0) {
      batch.close();
      batch.open();
      if (templates) templates->flush();
    }
    const std::string& url = *pages[i];
    crawl.current = url;
    const std::vector<char>& wanted_by = pass.step(url);
    for (std::size_t v = 0; v < visitors.size(); ++v) {
      if (pass.here(v)) visitors[v]->page(crawl, url);
    }
    if (templates && html.count(url)) templates->add(url);
    crawl.drop(url);
    for (std::size_t k = 0; k < n; ++k) done[k] += wanted_by[k];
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
  // The visitors are let go with the pass (and the page lists the pass
  // named pages by): each check's outcome is then held by R alone and its
  // page-pass state freed as soon as it is resolved.
  pass = PagePass();
  visitors.clear();
  give_back_memory();
  report(true, Json{{"st", "site"}, {"p", pair(N, N)}, {"g", g_field(true)}});
  crawl.current.reset();
  crawl.deferred = false;

  const bool shut_out = robots_shut_out(crawl);
  const bool imported = audits_an_import(crawl);
  for (std::size_t at : site_order(R, o.order ? o.order(ids_of(R), out) : ids_of(R))) {
    auto& [id, outcome] = R[at];
    check_stop(o);
    times.begin("site " + out.group_of[id]);
    if (o.sink && o.stream && !shut_out && !imported) {
      open_later(id, outcome);
      if (auto streamed = stream_findings(outcome)) {
        times.end();
        o.stream(id, std::move(*streamed));
        give_back_memory();
        continue;
      }
    }
    Final f = resolve_guarded(id, std::move(outcome));
    times.end();
    if (shut_out) robots_shut(f);
    if (imported) import_unheld(crawl, id, out.group_of[id], f);
    if (o.sink) {
      o.sink(id, std::move(f));
      // What the check held and its findings, once written, are let go.
      give_back_memory();
    } else {
      out.results.emplace_back(id, std::move(f));
    }
  }
  return out;
}

}  // namespace zelto::checks

/*
 * Merges each HTML page's own hreflang annotations with those of its Link header, indexes them by
 * target, and runs tests over pages or targets to build outcomes. The constructor does the merging
 * and indexing in a fixed order, since later steps point into the lists made by earlier ones.
 * After that, lookups are answered from caches: one record per known URL, and one shared record
 * with a byte of answers per text for the rest. The builders call each test through guarded(),
 * count what was judged or not checkable, and attach the pages a finding rests on. The end of the
 * file rolls up problems and compares addresses loosely.
 */
#include "view.h"

#include <algorithm>
#include <iostream>

#include "tables.h"
#include "text.h"

namespace zelto::checks::hreflang {

namespace {

// Returned by entries() for a page without a list, so callers can loop without a null check.
const std::vector<Entry> kNone;

// Sorts nothing itself: the order comes from the std::set it is given.
template <typename Set>
std::vector<std::string> sorted(const Set& s) {
  return {s.begin(), s.end()};
}

// Keeps the pages a finding stands on as a group of f, once: the pages of
// one hreflang set, each naming the others, share one group, so a set of n
// pages keeps n rows rather than n for each of its findings.
void keep_group(Final& f, std::vector<std::string> pages,
                std::set<std::vector<std::string>>& kept) {
  // Sorting makes the same set of pages compare equal whichever page it was gathered from.
  std::sort(pages.begin(), pages.end());
  // insert stores a copy, so pages is still whole when it is moved into f.groups.
  if (kept.insert(pages).second) f.groups.push_back(std::move(pages));
}

}  // namespace

View::View(Crawl& crawl, const FactsMap& facts, EntryTexts& pool)
    : c(crawl),
      F(facts),
      texts(pool),
      resp(crawl.resp()),
      allhtml(crawl.html()),
      idx(crawl.indexable()) {
  // Every page's Link header entries, read in one pass.
  const auto headers = c.link_headers("alternate");
  // Pages without collected annotations are left out of collected_, and missing() reports the
  // difference. A page with an empty list is counted as collected but does not enter have.
  for (const auto& u : allhtml) {
    const Facts* f = F.find_value(u);
    if (!f || !f->ann) continue;
    ++collected_;
    const std::vector<Entry>* list = &*f->ann;
    if (auto h = headers.find(u); h != headers.end()) {
      for (const auto& [url, params] : h->second) {
        auto code = params.find("hreflang");
        if (code == params.end()) continue;
        // The list is copied only at the first header entry that has an hreflang parameter; other
        // pages keep pointing at their facts. own_ is a deque, so adding a list for a later page
        // leaves the pointers to earlier lists valid.
        if (list == &*f->ann) list = &own_.emplace_back(*list);
        own_.back().emplace_back(texts, code->second, url, url, IN_HEADER);
      }
      if (list != &*f->ann) with_headers_.emplace(u, list);
    }
    if (!list->empty()) have.push_back(u);
  }
  // Filled once have is complete, because have_lists_ and have_infos_ are read by the same
  // position as have.
  have_lists_.reserve(have.size());
  for (const auto& u : have) have_lists_.push_back(ann(u));
  index_targets();
  // Must come before the infos() loop: info() reads failures through failed() and stores the
  // result in a record that is not worked out again.
  failures = c.failed_urls();
  have_infos_.reserve(have.size());
  for (const auto& u : have) have_infos_.push_back(&infos(u));
  if (!c.start().empty()) home = normalize(c.start());
}

// Builds one flat array of references with a start offset per text number, instead of a list per
// target.
void View::index_targets() {
  // Counted by text number first, then filled in the same order: each
  // target's annotations in the order of have and of each list.
  in_at_.assign(texts.size() + 1, 0);
  std::vector<std::uint32_t> ids;
  for (const auto* list : have_lists_) {
    for (const auto& e : *list) {
      if (e.target().empty()) continue;
      // The count goes one slot up so that the running sum turns it into start offsets. Counts of
      // 2, 0 and 1 for texts 0, 1 and 2 are held as 0, 2, 0, 1 and become 0, 2, 2, 3: text 0 owns
      // refs 0 and 1, text 1 none, text 2 ref 2.
      ++in_at_[texts.find(e.target()) + 1];
    }
  }
  for (std::size_t id = 0; id + 1 < in_at_.size(); ++id) {
    // Tested before the sum is added, while the slot still holds the bare count; afterwards a text
    // without references could look used.
    if (in_at_[id + 1] != 0) targets.push_back(static_cast<std::uint32_t>(id));
    in_at_[id + 1] += in_at_[id];
  }
  targets.shrink_to_fit();
  refs_.resize(in_at_.back());
  // A copy of the start offsets serves as the write position of each target, leaving in_at_ intact
  // for lookups.
  std::vector<std::uint32_t> next(in_at_.begin(), in_at_.end() - 1);
  for (std::uint32_t k = 0; k < have_lists_.size(); ++k) {
    const auto& list = *have_lists_[k];
    for (std::uint32_t j = 0; j < list.size(); ++j) {
      if (list[j].target().empty()) continue;
      refs_[next[texts.find(list[j].target())]++] = Ref{k, j};
    }
  }
  // Up to here targets follows the numbering of the texts; sorting by text fixes the order in
  // which per_target reports.
  std::sort(targets.begin(), targets.end(),
            [&](std::uint32_t a, std::uint32_t b) { return texts.at(a) < texts.at(b); });
  // One byte per text holds the four kinds of answer at two bits each.
  marks_.assign(texts.size(), 0);
}

std::span<const Ref> View::incoming(std::string_view t) const {
  const std::uint32_t id = texts.find(t);
  // A text added to the pool after the index was built has no slot in in_at_, so it has no
  // incoming annotations.
  if (id == EntryTexts::npos || id + 1 >= in_at_.size()) return {};
  return incoming_of(id);
}

const std::vector<Entry>* View::ann(const std::string& u) const {
  // The merged list comes first, as it already contains the page's collected entries as well as
  // those of the header.
  if (!with_headers_.empty()) {
    if (auto h = with_headers_.find(u); h != with_headers_.end()) return h->second;
  }
  if (!allhtml.count(u)) return nullptr;
  const Facts* f = F.find_value(u);
  return f && f->ann ? &*f->ann : nullptr;
}

std::string View::canon(std::string_view u) const {
  const Response* r = resp.get(u);
  return r ? r->canonical.str() : std::string();
}

std::optional<std::int64_t> View::status(std::string_view u) const {
  // Both a URL without a response and a response without a stored status give nullopt.
  auto r = resp.find(u);
  return r == resp.end() ? std::nullopt : r->second.status;
}

const std::vector<Entry>& View::entries(const std::string& u) const {
  // Compared by value, so a stale entry is simply missed and never answers for another page.
  if (last_url_ && *last_url_ == u) return *last_entries_;
  const std::vector<Entry>* list = ann(u);
  if (!list) return kNone;
  // Points at the string held by allhtml rather than at u, which may be a temporary of the caller.
  // The find succeeds because ann() gives a list only for pages of allhtml.
  last_url_ = &*allhtml.find(u);
  last_entries_ = list;
  return *list;
}

bool View::canonicalized(const std::string& u) const {
  const std::string x = canon(u);
  // A page without a canonical, or with one naming itself, is not canonicalized.
  return !x.empty() && x != u;
}

bool View::failed(std::string_view u) const {
  return !failures.empty() && failures.count(std::string(u)) > 0;
}

Info& View::info(std::string_view u) {
  auto known = info_.find(u);
  if (known != info_.end()) return known->second;
  Info i;
  auto r = resp.find(u);
  if (r != resp.end()) i.resp = &r->second;
  const std::string url(u);
  i.ann = ann(url);
  i.failed = failed(u);
  // Nothing is known of the URL, so no record is made. Callers must expect a null url here and
  // pass the URL's text along with the record.
  if (!i.resp && !i.ann && !i.failed) return shared_;
  auto made = info_.emplace(url, i).first;
  // Set after the insertion, so that it points at the map's own key and not at the local string.
  made->second.url = &made->first;
  return made->second;
}

const std::vector<Info*>& View::infos(const std::string& u) {
  if (last_infos_url_ && *last_infos_url_ == u) return *last_infos_;
  auto known = infos_.find(u);
  if (known != infos_.end()) {
    last_infos_url_ = &known->first;
    last_infos_ = &known->second;
    return known->second;
  }
  std::vector<Info*> out;
  out.reserve(entries(u).size());
  // Keeps one slot per entry, null for an empty target, so that position k here matches position k
  // of entries(u). Targets repeated in the list repeat the same pointer.
  for (const auto& e : entries(u)) out.push_back(e.target().empty() ? nullptr : &info(e.target()));
  return infos_.emplace(u, std::move(out)).first->second;
}

// Gives a yes or no answer, calling work() only if it is not yet known. A URL with its own record
// keeps the answer in the given field; one on the shared record keeps it in marks_, since a field
// there would mix up different URLs.
template <typename Work>
bool View::once(Info& i, std::string_view t, signed char Info::*field, Kind kind, Work work) {
  if (&i != &shared_) {
    if (i.*field < 0) i.*field = work() ? 1 : 0;
    return i.*field == 1;
  }
  // Two bits a kind: 0 not yet asked, 1 no, 2 yes.
  const std::uint32_t id = texts.find(t);
  // A text without a byte in marks_ is worked out again at each call.
  if (id == EntryTexts::npos || id >= marks_.size()) return work();
  // NOINDEX is kind 2, so its shift is 4: a yes is stored as 2 << 4 = 32, and (32 >> 4) & 3 gives
  // 2 back.
  const int shift = 2 * static_cast<int>(kind);
  const int known = (marks_[id] >> shift) & 3;
  if (known) return known == 2;
  const bool yes = work();
  // marks_[id] is read afresh after work(), because the work of blocked() asks internal(), which
  // writes its own bits to the same byte. An earlier copy would wipe them.
  marks_[id] = static_cast<std::uint8_t>(marks_[id] | ((yes ? 2 : 1) << shift));
  return yes;
}

bool View::internal(Info& i, std::string_view t) {
  return once(i, t, &Info::internal, INTERNAL, [&] { return c.internal(std::string(t)); });
}

// The disallow rules are asked only for internal targets; an external one is never blocked.
bool View::blocked(Info& i, std::string_view t) {
  return once(i, t, &Info::blocked, BLOCKED,
              [&] { return internal(i, t) && c.disallowed(std::string(t)); });
}

bool View::noindex(Info& i, std::string_view t) {
  return once(i, t, &Info::noindex, NOINDEX, [&] { return c.noindex(std::string(t)); });
}

// True when some target other than the page itself has no response, no recorded failure and no
// block that explains its absence. per_page_t then refuses to count the page as passed.
bool View::unknown(const std::string& u) {
  const auto& list = entries(u);
  const auto& at = infos(u);
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::string_view t = list[k].target();
    // The empty test has to come first, since at[k] is null for an empty target.
    if (t.empty() || t == u || at[k]->resp || at[k]->failed) continue;
    if (!blocked(*at[k], t)) return true;
  }
  return false;
}

bool View::lists(Info& i, const Info& me) {
  // Also turns away the shared record, whose url is null and must not be read below.
  if (!i.ann) return false;
  // Each URL has one Info, so the same target is the same Info.
  if (!i.at) i.at = &infos(*i.url);
  // Up to 16 targets are scanned in place; from 17 on the sorted copy is used.
  if (i.at->size() <= kFewTargets) return std::find(i.at->begin(), i.at->end(), &me) != i.at->end();
  // A long list is sorted once: every page of a large set asks every other
  // whether it links back, which read whole each time is quadratic.
  std::vector<const Info*>& sorted = sorted_at_[&i];
  // Empty can only mean not yet filled, as the list has more than kFewTargets entries.
  if (sorted.empty()) {
    sorted.assign(i.at->begin(), i.at->end());
    // std::less orders pointers to unrelated objects consistently, which the plain < operator does
    // not promise. The search below must use the same ordering.
    std::sort(sorted.begin(), sorted.end(), std::less<const Info*>());
  }
  return std::binary_search(sorted.begin(), sorted.end(), &me, std::less<const Info*>());
}

const std::optional<CodeProblem>& View::problem(std::string_view code) {
  auto known = problems_.find(code);
  if (known != problems_.end()) return known->second;
  // A code without a problem is stored too, as an empty optional, so it is not examined again.
  return problems_.emplace(std::string(code), code_problem(code)).first->second;
}

bool View::lists(const std::string& t, std::string_view u) const {
  for (const auto& e : entries(t)) {
    if (e.target() == u) return true;
  }
  return false;
}

const std::vector<std::string>& View::xd(Info& i) {
  // Needs a record with its own url, so not the shared one.
  if (!i.xd) i.xd = &xd(*i.url);
  return *i.xd;
}

const std::vector<std::string>& View::xd(const std::string& u) {
  auto known = xd_.find(u);
  if (known != xd_.end()) return known->second;
  // The set removes targets named by several x-default entries and puts them in order.
  std::set<std::string> out;
  for (const auto& e : entries(u)) {
    if (is_xdefault(e.code()) && !e.target().empty()) out.emplace(e.target());
  }
  return xd_.emplace(u, sorted(out)).first->second;
}

bool View::locale_root(Info& i, std::string_view t) {
  return once(i, t, &Info::locale_root, LOCALE_ROOT_OF,
              [&] { return LOCALE_ROOT.test(path_of(std::string(t))); });
}

bool View::guarded(const std::string& id, const Test& fn, const std::string& url, Ev& ev) {
  try {
    ev = fn(url);
    return true;
  } catch (const std::exception& e) {
    std::cerr << "hreflang: " << id << " could not judge " << url << ": " << e.what() << "\n";
    return false;
  }
}

// Judges the given pages, or the annotated ones when pages is null. The not checkable count starts
// at missing(), since pages without collected annotations are not in have.
Final View::per_page(const std::string& id, const Test& fn, const PageList* pages,
                     std::string needs) {
  Final f{{}, 0, missing(), std::move(needs)};
  auto judge = [&](const std::string& u) {
    Ev ev;
    if (!guarded(id, fn, u, ev)) {
      ++f.not_checkable;
      return;
    }
    // Counts passes and findings alike; only a test that threw is left out.
    ++f.judged;
    if (ev)
      f.findings.push_back({u, ev.text, ev.level.empty() ? std::nullopt : std::optional(ev.level)});
  };
  if (pages) {
    for (const auto& u : *pages) judge(u);
  } else {
    for (std::size_t k = 0; k < have.size(); ++k) {
      look_at(k);
      judge(have[k]);
    }
  }
  return f;
}

std::vector<std::string> View::with_targets(const std::string& u) {
  // A target the crawl did not read (its fetch failed, it answered an
  // error) is skipped or judged by its answer alone: the finding does not
  // stand on what the page would say.
  std::set<std::string> pages{u};
  // The set starts with u, so an entry naming the page itself is skipped, as is a target already
  // added.
  for (const Entry& e : entries(u)) {
    const std::string t(e.target());
    if (t.empty() || pages.count(t) || !read_as_page(c, t)) continue;
    pages.insert(t);
    const std::optional<std::int64_t> s = status(t);
    if (s && *s >= 300 && *s < 400) {
      for (std::string& hop : c.chain(t))
        if (read_as_page(c, hop)) pages.insert(std::move(hop));
    }
  }
  // u is taken out of the sorted set and put first, so the page of the finding leads the list.
  pages.erase(u);
  std::vector<std::string> out{u};
  out.insert(out.end(), pages.begin(), pages.end());
  return out;
}

std::vector<std::string> View::with_annotating(std::uint32_t k) {
  const std::string t(texts.at(k));
  // A page that names the target under several codes is kept once. The views point into have,
  // which outlives this call.
  std::set<std::string_view> pages;
  for (const Ref& r : incoming_of(k))
    if (page_of(r) != t) pages.insert(page_of(r));
  std::vector<std::string> out{t};
  out.insert(out.end(), pages.begin(), pages.end());
  return out;
}

// With any set, targets the crawl holds no response for are judged as well; otherwise they count
// as not checkable.
Final View::per_target(const std::string& id, const Test& fn, bool any, std::string needs) {
  Final f{{}, 0, 0, std::move(needs)};
  f.named = true;
  // By the first page annotating the target: how many it flags, and the
  // targets past FLAGS_PER_PAGE, which its count stands on.
  std::map<std::string_view, std::size_t> flagged;
  std::map<std::string_view, std::vector<std::string>> counted;
  std::set<std::vector<std::string>> kept;
  for (const std::uint32_t k : targets) {
    const std::string t(texts.at(k));
    if (!any && !fetched(t)) {
      ++f.not_checkable;
      continue;
    }
    Ev ev;
    if (!guarded(id, fn, t, ev)) {
      ++f.not_checkable;
      continue;
    }
    ++f.judged;
    if (!ev) continue;
    const auto in = incoming_of(k);
    // Targets are charged to the first page annotating them. If one page brings 103 flagged
    // targets, 100 get a finding of their own and the last 3 go to counted, giving one finding
    // that says 3 more. All 103 count as judged.
    if (!in.empty() && ++flagged[page_of(in.front())] > FLAGS_PER_PAGE) {
      counted[page_of(in.front())].push_back(t);
      continue;
    }
    f.findings.push_back({t, ev.text, std::nullopt});
    keep_group(f, with_annotating(k), kept);
  }
  for (const auto& [page, n] : flagged) {
    // At or below the limit, every flagged target already has its own finding.
    if (n <= FLAGS_PER_PAGE) continue;
    const std::size_t more = n - FLAGS_PER_PAGE;
    std::vector<std::string>& group = f.groups.emplace_back(1, std::string(page));
    for (const std::string& t : counted[page])
      if (read_as_page(c, t)) group.push_back(t);
    f.findings.push_back(
        {std::string(page),
         std::to_string(more) + " more hreflang target" +
             (more == 1 ? " this page annotates is" : "s this page annotates are") +
             " flagged alike, counted here rather than listed one by one",
         std::nullopt});
  }
  return f;
}

Final View::per_page_t(const std::string& id, const Test& fn, std::string needs,
                       const std::function<bool(const std::string&)>& skip) {
  Final f{{}, 0, missing(), needs + std::string(UNFETCHED)};
  f.named = true;
  std::set<std::vector<std::string>> kept;
  for (std::size_t k = 0; k < have.size(); ++k) {
    const std::string& u = have[k];
    // Done before skip and the test, so their lookups of this page hit the remembered lists.
    look_at(k);
    if (skip && skip(u)) {
      ++f.judged;
      continue;
    }
    Ev ev;
    if (!guarded(id, fn, u, ev)) {
      ++f.not_checkable;
      continue;
    }
    // Evidence found outweighs unread targets: a flagged page is judged even if some targets are
    // unknown. Only a page that would otherwise pass is turned into not checkable by unknown().
    if (ev) {
      f.findings.push_back({u, ev.text, ev.level.empty() ? std::nullopt : std::optional(ev.level)});
      keep_group(f, with_targets(u), kept);
      ++f.judged;
    } else if (unknown(u)) {
      ++f.not_checkable;
    } else {
      ++f.judged;
    }
  }
  return f;
}

Final View::pages_with_tree(const std::string& id, const Test& fn, std::string needs) {
  // Starts at 0, unlike per_page, because this loop visits all HTML pages and counts the
  // uncollected ones itself.
  Final f{{}, 0, 0, std::move(needs)};
  for (const auto& u : allhtml) {
    const Facts* r = F.find_value(u);
    if (!r || !r->ann) {
      ++f.not_checkable;
      continue;
    }
    Ev ev;
    if (!guarded(id, fn, u, ev)) {
      ++f.not_checkable;
      continue;
    }
    ++f.judged;
    if (ev) f.findings.push_back({u, ev.text, std::nullopt});
  }
  return f;
}

std::string View::tgt(const std::string& u,
                      const std::function<bool(Info&, std::string_view)>& cond,
                      std::string_view label) {
  const auto& list = entries(u);
  const auto& at = infos(u);
  std::size_t n = 0;
  const Entry* first = nullptr;
  for (std::size_t k = 0; k < list.size(); ++k) {
    const Entry& e = list[k];
    // Counts entries rather than distinct targets, so one target under two codes counts twice. The
    // empty test again guards the null record.
    if (e.target().empty() || e.target() == u || !at[k]->resp || !cond(*at[k], e.target()))
      continue;
    if (!first) first = &e;
    ++n;
  }
  // An empty text makes an Ev that passes.
  if (!first) return "";
  return std::to_string(n) + " hreflang targets " + std::string(label) + ", first " +
         std::string(first->target()) + " (" + std::string(first->code()) + ")";
}

// One "fail" makes the whole roll-up a fail, otherwise it is a review. For review A, fail B,
// review C the level is fail and the text is "3", the phrase, then "B; A". Call it with at least
// one problem: an empty list still yields a text, which counts as a finding.
Ev summarise(const std::vector<Pair>& problems, std::string_view phrase) {
  bool fail = std::any_of(problems.begin(), problems.end(),
                          [](const Pair& p) { return p.first == "fail"; });
  std::string level = fail ? "fail" : "review";
  std::vector<Pair> order = problems;
  std::stable_sort(order.begin(), order.end(), [&](const Pair& a, const Pair& b) {
    // Problems at the chosen level come first, and the stable sort keeps the given order within
    // each half.
    return (a.first == level) > (b.first == level);
  });
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < order.size() && i < 2; ++i) shown.push_back(order[i].second);
  return Ev(std::to_string(problems.size()) + std::string(phrase) + join(shown, "; "), level);
}

namespace {

struct Form {
  std::string host;
  std::string path;
  std::string query;
};

Form form_of(std::string_view url) {
  Form f;
  std::string_view rest = url;
  // A colon ends a scheme only if it stands before any slash, question mark or hash; in "/a:b" it
  // belongs to the path.
  auto colon = rest.find(':');
  auto stop = rest.find_first_of("/?#");
  if (colon != std::string_view::npos && colon > 0 &&
      (stop == std::string_view::npos || colon < stop)) {
    rest.remove_prefix(colon + 1);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    auto end = rest.find_first_of("/?#");
    std::string_view auth = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    auto at = auth.rfind('@');
    if (at != std::string_view::npos) auth.remove_prefix(at + 1);
    auto close = auth.rfind(']');
    auto port = auth.rfind(':');
    // In a bracketed IPv6 host the colons before "]" are part of the address, so only one after it
    // starts a port.
    if (port != std::string_view::npos && (close == std::string_view::npos || port > close)) {
      auth = auth.substr(0, port);
    }
    f.host = lower(auth);
    if (f.host.rfind("www.", 0) == 0) f.host.erase(0, 4);
  }
  // The fragment goes first, so a "?" inside it is not taken for a query: "/a#b?c" leaves path
  // "/a" and no query.
  auto hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  auto q = rest.find('?');
  f.path = std::string(rest.substr(0, q));
  if (q != std::string_view::npos) f.query = std::string(rest.substr(q + 1));
  while (!f.path.empty() && f.path.back() == '/') f.path.pop_back();
  // With the trailing slashes gone, a root path is empty and equals an address without a path.
  f.path = lower(f.path);
  return f;
}

}  // namespace

bool same_form(std::string_view a, std::string_view b) {
  Form x = form_of(a), y = form_of(b);
  return x.host == y.host && x.path == y.path && x.query == y.query;
}

}  // namespace zelto::checks::hreflang

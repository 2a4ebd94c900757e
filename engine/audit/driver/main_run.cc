// The audit's main run: definitions, groups, filters, the stored findings
// and check runs, the completion report, checks_summary.json and the
// console report.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/clock.h"
#include "core/files.h"
#include "core/text.h"
#include "driver.h"
#include "folders/check_library/audit_cover.h"
#include "folders/check_library/check_library.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::checks {

namespace fs = std::filesystem;

namespace {

const Row kD12 = Json{{"id", "D12"},
                      {"title", "Soft-404 pagination (D12, proposed check)"},
                      {"accept",
                       "Fail: a paginated URL that returns 200 with no items where page 1 has "
                       "items."},
                      {"refA",
                       "https://developers.google.com/search/docs/crawling-indexing/"
                       "http-network-errors"}};

std::string text_of(const Json& row, const char* name) {
  if (!row.is_object() || !row.contains(name) || !row[name].is_string()) return "";
  return row[name].get<std::string>();
}

std::set<std::string> skip_set() {
  std::set<std::string> out;
  const char* env = std::getenv("ZELTO_SKIP_GROUPS");
  std::string v = env ? env : "";
  std::size_t i = 0;
  while (i <= v.size()) {
    std::size_t comma = v.find(',', i);
    if (comma == std::string::npos) comma = v.size();
    std::string piece = v.substr(i, comma - i);
    if (!piece.empty()) out.insert(current_category(piece));
    i = comma + 1;
  }
  return out;
}

std::string category_of(const std::string& id) {
  const Json& e = library::shared().entry(id);
  if (e.is_object() && e.contains("category") && e["category"].is_string() &&
      !e["category"].get<std::string>().empty()) {
    return e["category"].get<std::string>();
  }
  return std::string(library::OTHER);
}

// One stored check: its id and the checks whose outcomes fold into it (an
// alias's into its primary id), in the order their groups stored them.
struct Entry {
  std::string id;
  std::vector<std::string> parts;
};

struct Plan {
  std::vector<Entry> entries;                   // in the order they are stored
  std::map<std::string, std::size_t> entry_of;  // check id -> the entry it folds into
  std::vector<std::string> order;               // the parts, entry after entry
};

// The fold of library::merge_results worked on ids alone (the same aliases
// in the same order, found and moved the same way), so the entries come in
// the order, and with the parts, that folding every outcome at once gives.
// A review keeps only the entries of guessed checks.
Plan plan_of(const std::vector<std::string>& kept, bool only_ai) {
  std::vector<Entry> out;
  for (const auto& id : kept) out.push_back({id, {id}});
  const char* env = std::getenv("ZELTO_NO_MERGE");
  if (!env || !*env) {
    auto find_id = [&](const std::string& id) {
      return std::find_if(out.begin(), out.end(), [&](const Entry& e) { return e.id == id; });
    };
    for (const auto& [alias_id, target] : library::shared().aliases().items()) {
      auto alias_it = find_id(alias_id);
      if (alias_it == out.end()) continue;
      std::vector<std::string> parts = std::move(alias_it->parts);
      out.erase(alias_it);
      std::string main_id = target.is_string() ? target.get<std::string>() : dumps(target);
      auto main_it = find_id(main_id);
      if (main_it == out.end()) {
        out.push_back({main_id, std::move(parts)});
      } else {
        main_it->parts.insert(main_it->parts.end(), parts.begin(), parts.end());
      }
    }
  }
  std::map<std::string, std::size_t> place;
  for (std::size_t i = 0; i < kept.size(); ++i) place.emplace(kept[i], i);
  Plan plan;
  for (auto& e : out) {
    if (only_ai && !library::shared().is_guess(e.id)) continue;
    std::sort(e.parts.begin(), e.parts.end(),
              [&](const std::string& a, const std::string& b) { return place[a] < place[b]; });
    for (const auto& part : e.parts) {
      plan.entry_of.emplace(part, plan.entries.size());
      plan.order.push_back(part);
    }
    plan.entries.push_back(std::move(e));
  }
  return plan;
}

library::Outcome outcome_of(Final f) {
  library::Outcome o;
  o.findings.reserve(f.findings.size());
  for (auto& x : f.findings) {
    o.findings.push_back({std::move(x.url), std::move(x.evidence), std::move(x.severity)});
  }
  o.judged = f.judged;
  o.not_checkable = f.not_checkable;
  o.needs = std::move(f.needs);
  return o;
}

Final final_of(library::Outcome o) {
  Final f;
  f.findings.reserve(o.findings.size());
  for (auto& x : o.findings) {
    f.findings.push_back({std::move(x.url), std::move(x.evidence), std::move(x.severity)});
  }
  f.judged = o.judged;
  f.not_checkable = o.not_checkable;
  f.needs = std::move(o.needs);
  return f;
}

// Takes the checks' outcomes as they are resolved and hands each entry of
// the plan to store, folded, in the plan's order, as soon as its parts are
// in: only the parts of entries not yet whole are held.
class Folder {
 public:
  using Store = std::function<void(const std::string& id, Final f)>;
  using Stream = std::function<void(const std::string& id, const StreamedFindings& s)>;
  // levels: each check's level from its group's severity table, read when
  // an entry is stored (it is filled once the groups are prepared).
  Folder(Store store, Stream stream, const std::map<std::string, std::string>& levels)
      : store_(std::move(store)), stream_(std::move(stream)), levels_(levels) {}

  void add(const Plan& plan, const std::string& id, Final f) {
    if (!plan.entry_of.count(id)) return;  // left out of what is stored
    held_.emplace(id, std::move(f));
    store_whole(plan);
  }
  // A check whose entry is stored next and alone is written from its
  // findings as they are given; any other is held as a final outcome.
  void add(const Plan& plan, const std::string& id, StreamedFindings s) {
    auto at = plan.entry_of.find(id);
    if (at == plan.entry_of.end()) return;
    const Entry& e = plan.entries[at->second];
    if (at->second == next_ && e.parts.size() == 1 && e.parts.front() == e.id) {
      stream_(id, s);
      ++next_;
      store_whole(plan);
      return;
    }
    Final f = std::move(s.counts);
    f.findings.reserve(s.size);
    s.each([&](std::string_view url, std::string_view evidence,
               std::optional<std::string_view> level) {
      f.findings.push_back({std::string(url), std::string(evidence),
                            level ? std::optional<std::string>(*level) : std::nullopt});
    });
    add(plan, id, std::move(f));
  }

 private:
  void store_whole(const Plan& plan) {
    while (next_ < plan.entries.size() && whole(plan.entries[next_])) {
      store(plan.entries[next_++]);
    }
  }
  bool whole(const Entry& e) const {
    return std::all_of(e.parts.begin(), e.parts.end(),
                       [&](const std::string& part) { return held_.count(part) > 0; });
  }
  Final take(const std::string& id) {
    auto node = held_.extract(id);
    return std::move(node.mapped());
  }
  void store(const Entry& e) {
    if (e.parts.size() == 1 && e.parts.front() == e.id) {
      store_(e.id, take(e.id));
      return;
    }
    library::Results parts;
    // The level of each URL the aliases alone flag: "review" when every
    // alias flagging it raises it for review (its finding's own level, else
    // its group's), as the reading group's placeholder alt texts are under
    // IM-002, whose images without any alt fail; the fold keeps no alias's
    // level by itself.
    std::map<std::string, bool> all_review;
    // A page one part did not read is not read by the check they fold
    // into, unless another part flags it (a flag is a reading).
    std::vector<Unread> unread;
    // The pages the folded findings stand on: named only when every part
    // named its own.
    bool named = true;
    std::vector<std::vector<std::string>> groups;
    for (const auto& part : e.parts) {
      Final taken = take(part);
      unread.insert(unread.end(), std::make_move_iterator(taken.unread.begin()),
                    std::make_move_iterator(taken.unread.end()));
      named = named && taken.named;
      groups.insert(groups.end(), std::make_move_iterator(taken.groups.begin()),
                    std::make_move_iterator(taken.groups.end()));
      library::Outcome o = outcome_of(std::move(taken));
      if (part != e.id) {
        auto level = levels_.find(part);
        const std::string group_level = level == levels_.end() ? "" : level->second;
        for (const auto& x : o.findings) {
          bool review = x.severity ? *x.severity == "review" : group_level == "review";
          auto [at, fresh] = all_review.emplace(x.url, review);
          if (!fresh) at->second = at->second && review;
        }
      }
      parts.emplace_back(part, std::move(o));
    }
    if (!all_review.empty()) {
      for (const auto& [part, o] : parts) {
        if (part != e.id) continue;
        for (const auto& x : o.findings) all_review.erase(x.url);
      }
    }
    for (auto& [id, o] : library::merge_results(std::move(parts))) {
      if (id == e.id) {
        for (auto& x : o.findings) {
          auto at = all_review.find(x.url);
          if (!x.severity && at != all_review.end() && at->second) x.severity = "review";
        }
        Final folded = final_of(std::move(o));
        folded.unread = std::move(unread);
        folded.named = named;
        if (named) folded.groups = std::move(groups);
        store_(id, std::move(folded));
        return;
      }
    }
  }

  Store store_;
  Stream stream_;
  const std::map<std::string, std::string>& levels_;
  std::map<std::string, Final> held_;
  std::size_t next_ = 0;
};

// Python's repr of a list of texts.
std::string repr_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    const std::string& s = items[i];
    char q = (s.find('\'') != std::string::npos && s.find('"') == std::string::npos) ? '"' : '\'';
    out += q;
    for (char ch : s) {
      if (ch == '\\' || ch == q) out += '\\';
      out += ch;
    }
    out += q;
  }
  return out + "]";
}

std::string thousands(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (n < 0 ? "-" : "") + out;
}

std::string ljust(const std::string& s, std::size_t w) {
  std::size_t n = code_points(s);
  return n >= w ? s : s + std::string(w - n, ' ');
}

std::string rjust(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : std::string(w - s.size(), ' ') + s;
}

std::int64_t count_of(const Json& e, const char* key) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_number_integer()) {
    throw Error("The summary entry of " + e.value("check", std::string("a check")) +
                " has no whole number for " + key +
                "; the console report stops here (checks_summary.json is written).");
  }
  return it->get<std::int64_t>();
}

std::string text_at(const Json& e, const char* key) {
  auto it = e.find(key);
  return it != e.end() && it->is_string() ? it->get<std::string>() : "";
}

// The crawl's counts as every surface shows them (library::crawl_counts),
// the last lines of the run log: "375 checks ran of 480 counted (60 Must
// Fix, 98 Review), 435 flags". The rows above are the checks' own records,
// aliases and the AI reader's guesses among them.
std::string counts_line(const Json& counts) {
  auto at = [&](const char* key) { return thousands(counts[key].get<std::int64_t>()); };
  return at("ran") + " checks ran of " + at("checks") + " counted (" + at("must_fix") +
         " Must Fix, " + at("review") + " Review, " + at("not_run") + " not run, " +
         at("not_applicable") + " not applicable), " + at("flags") + " flags\n";
}

void console_report(const Json& summary, const std::vector<std::string>& dupes,
                    const Json& counts) {
  std::string out;
  std::vector<std::string> no_source;
  for (const auto& e : summary) {
    std::int64_t f = count_of(e, "findings");
    out += ljust(text_at(e, "check"), 7) + " " + ljust(text_at(e, "severity"), 6) + " findings " +
           rjust(thousands(f), 6) + " judged " + rjust(thousands(count_of(e, "pages_judged")), 6) +
           " not checkable " + rjust(thousands(count_of(e, "not_checkable")), 6) + " " +
           ljust(text_at(e, "state"), 7) + "  " + text_at(e, "title") + "\n";
    if (text_at(e, "source").empty()) no_source.push_back(text_at(e, "check"));
  }
  out += thousands(static_cast<std::int64_t>(summary.size())) + " check records\n";
  out += counts_line(counts);
  out += "checks without a source: " + repr_list(no_source) + "\n";
  out += "IDs used by more than one row in the list: " + repr_list(dupes) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

// Whether the fetch of some URL of the crawl failed (no answer came).
bool any_fetch_failed(Crawl& c) {
  return c.db.has_table("urls") &&
         c.db.scalar("SELECT EXISTS(SELECT 1 FROM urls WHERE state = 'failed')").as_int() != 0;
}

// The pages no check read: those whose fetch failed, and those that
// answered an error (their body is the server's error page, not the
// page's content). The checks that judge the answer itself flag them, and
// a flag is a reading.
void keep_unanswered(Crawl& c) {
  const std::string every(library::EVERY_CHECK);
  if (c.db.has_table("urls")) {
    c.db.execute(
        "INSERT OR IGNORE INTO checks_unread(check_id, url, reason) SELECT ?, url, ? FROM urls "
        "WHERE state = 'failed'",
        {every, std::string(library::unread::FETCH)});
  }
  if (c.db.has_table("responses")) {
    c.db.execute(
        "INSERT OR IGNORE INTO checks_unread(check_id, url, reason) SELECT DISTINCT ?, url, ? "
        "FROM responses WHERE status >= 400",
        {every, std::string(library::unread::ANSWER)});
  }
}

// Whether a page holds no document any check could read (no stored or
// parsable HTML), each page asked once: no check that reads the page read
// it, so it is kept once for every check rather than once for each.
class Bare {
 public:
  explicit Bare(Crawl& c) : c_(c) {}
  bool operator()(const std::string& url) {
    auto [it, fresh] = known_.emplace(url, false);
    if (fresh) {
      try {
        it->second = c_.doc(url) == nullptr;
      } catch (const std::exception&) {
        it->second = true;
      }
    }
    return it->second;
  }

 private:
  Crawl& c_;
  std::unordered_map<std::string, bool> known_;
};

// The pages of its scope a check did not read: those it gave (a page no
// check could read kept once for all of them). A check that judges a page
// by the other pages the crawl holds either named the pages each finding
// stands on (kept with it), or stands on every page, and then read none
// when the fetch of some page failed (its evidence is not all there).
void keep_unread(Crawl& c, const std::string& id, const Final& f, bool fetch_failed, Bare& bare,
                 library::BasisWriter& basis) {
  const std::string_view sql =
      "INSERT OR IGNORE INTO checks_unread(check_id, url, reason, part) VALUES(?,?,?,?)";
  if (f.named) {
    c.db.execute(
        sql, {id, std::string(library::EVERY_PAGE), std::string(library::unread::NAMED), nullptr});
    basis.keep(id, f.groups);
  } else if (fetch_failed && library::shared().across_pages(id)) {
    c.db.execute(sql,
                 {id, std::string(library::EVERY_PAGE), std::string(Unread::EVIDENCE), nullptr});
  }
  for (const Unread& u : f.unread) {
    const bool every = u.reason == Unread::UNREADABLE && !u.url.empty() && bare(u.url);
    c.db.execute(sql, {every ? std::string(library::EVERY_CHECK) : id, u.url, u.reason,
                       u.part.empty() ? sql::Value(nullptr) : sql::Value(u.part)});
  }
}

}  // namespace

void main_run(const MainOptions& o) {
  if (!o.only_ai) {
    const char* reader = std::getenv("ZELTO_READER");
    if (!reader || !*reader) ::setenv("ZELTO_READER", "off", 1);
  }
  Definitions defs = load_definitions(o.list);
  Crawl c(o.run);
  // The pages this audit runs on, kept before it reads them or says a word
  // of its progress: a kill during the checks leaves the earlier audit's
  // findings, and this mark says they are not this audit's.
  std::optional<library::AuditMark> began;
  if (!o.only_ai) began = library::mark_audit_began(c.db);

  // The group of each check: the module whose EXPECT names it.
  auto loaded = groups(o.folder);
  Table expect = union_expect(loaded);
  std::vector<std::pair<std::string, std::string>> group_table;
  std::map<std::string, std::string> group_of;
  for (const auto& e : loaded) {
    for (const auto& [id, phrase] : e.group->EXPECT) group_of[id] = e.name;
  }
  for (const auto& [id, phrase] : expect) group_table.emplace_back(id, group_of[id]);
  Json fresh = new_definitions(o.folder);

  std::set<std::string> skip = skip_set();
  std::set<std::string> off = left_out(switches(o.run));

  std::optional<Progress> progress;
  RunOptions ro;
  ro.folder = o.folder;
  if (!o.only_ai) ro.stop = o.stop;  // a review keeps going and stores what was read
  if (o.only_ai) {
    ro.only = AI_GROUPS;
  } else {
    progress.emplace(o.run, check_tree(group_table, skip, off));
    ro.report = [&](bool force, const Json& fields) { (*progress)(force, fields); };
  }
  Switches sw = switches(o.run);
  std::set<std::string> off2 = left_out(sw);
  // What is stored of each check, worked out once its groups are prepared:
  // the checks left out (skipped groups, switched off), the aliases folded
  // into their primary ids, and the order the site stage resolves them in
  // so each stored check is written as soon as its last part is resolved.
  std::optional<Plan> plan;
  std::map<std::string, std::string> severities;
  ro.order = [&](const std::vector<std::string>& ids, const RunResult& prepared) {
    for (const auto& [id, g] : prepared.group_of) group_of[id] = g;
    severities = prepared.severities;
    std::vector<std::string> kept;
    for (const auto& id : ids) {
      if (!skip.empty() && (skip.count(group_of[id]) || skip.count(category_of(id)))) continue;
      if (!off2.empty() && (off2.count(id) || off2.count(category_of(id)))) continue;
      kept.push_back(id);
    }
    plan.emplace(plan_of(kept, o.only_ai));
    return plan->order;
  };

  auto cols = c.db.columns("checks_run");
  const bool fetch_failed = any_fetch_failed(c);
  Bare bare(c);
  library::BasisWriter basis(c.db);
  bool cleared = false;
  // The earlier findings go in the transaction the new ones are written in,
  // when the first check is stored (the page pass keeps its short reads).
  auto clear = [&] {
    if (cleared) return;
    cleared = true;
    for (const char* name : {"grp", "state"}) {
      if (std::find(cols.begin(), cols.end(), name) == cols.end()) {
        c.db.script(std::string("ALTER TABLE checks_run ADD COLUMN ") + name + " TEXT");
      }
    }
    c.db.script(library::UNREAD_SCHEMA);
    if (o.only_ai) {
      for (const auto& e : plan->entries) {
        c.db.execute("DELETE FROM findings WHERE check_id=?", {e.id});
        c.db.execute("DELETE FROM checks_run WHERE check_id=?", {e.id});
        c.db.execute("DELETE FROM checks_unread WHERE check_id=?", {e.id});
      }
      // The checks kept from the earlier audit keep the pages their
      // findings stand on, in the form this audit writes.
      library::ready_basis(c.db);
      for (const auto& e : plan->entries)
        c.db.execute("DELETE FROM findings_basis WHERE check_id=?", {e.id});
    } else {
      c.db.execute("DELETE FROM findings");
      c.db.execute("DELETE FROM checks_run");
      c.db.execute("DELETE FROM checks_unread");
      c.db.execute("DROP TABLE IF EXISTS findings_basis");
      library::ready_basis(c.db);
      keep_unanswered(c);
    }
  };

  Json summary = Json::array();
  std::vector<std::string> dupes;
  std::vector<std::string> stored;
  // Stores one check: its checks_run row, its findings as each() gives
  // them (put(url, evidence, its own level or nullopt)) and its summary.
  using Put = StreamedFindings::Fn;
  auto store_row = [&](const std::string& id, const Final& f,
                       const std::function<void(const Put&)>& each) {
    clear();
    stored.push_back(id);
    Row row;
    int count = 1;
    if (id == "D12") {
      row = kD12;
    } else {
      auto [picked, n] = pick(defs, id, expect, o.folder);
      count = n;
      if (picked) {
        row = *picked;
      } else if (fresh.is_object() && fresh.contains(id) && library::is_set(fresh[id])) {
        row = fresh[id];
      } else {
        row = Json{{"id", id}, {"title", id}, {"accept", ""}, {"refA", ""}};
      }
      if (count > 1) {
        std::u32string title = to_u32(text_of(row, "title"));
        dupes.push_back(id + " (" + std::to_string(count) + " rows, picked '" +
                        from_u32(title.substr(0, 50)) + "')");
      }
    }
    std::string severity;
    auto sev = severities.find(id);
    if (TOOL_DEFAULT.count(id)) {
      severity = "advisory";
    } else if (sev != severities.end() && !sev->second.empty()) {
      severity = sev->second;
    } else if (!text_of(row, "severity").empty()) {
      severity = text_of(row, "severity");
    } else {
      severity = severity_of(text_of(row, "accept"));
    }
    std::optional<std::string> user_level;
    for (const auto& [k, v] : sw.level) {
      if (k == id) user_level = v;
    }
    if (user_level) severity = *user_level;
    row = advisory(id, row, o.folder);
    const Json& entry = library::shared().entry(id);
    if (library::is_set(entry)) {
      row["title"] = entry.contains("title") ? entry["title"] : Json("");
      row["accept"] = entry.contains("rule") ? entry["rule"] : Json("");
    }
    std::string grp = group_of.count(id) ? group_of[id] : "";
    std::int64_t nf = 0;
    each([&](std::string_view url, std::string_view evidence, std::optional<std::string_view> own) {
      const std::string_view level = user_level || !own ? std::string_view(severity) : *own;
      c.db.execute("INSERT INTO findings VALUES(?,?,?,?)", {id, url, evidence, level});
      ++nf;
    });
    keep_unread(c, id, f, fetch_failed, bare, basis);
    std::string state = state_of(nf, f.judged, f.not_checkable);
    c.db.execute(
        "INSERT INTO checks_run(check_id, title, acceptance, source, needs, pages_judged, "
        "pages_not_checkable, findings, ran_at, grp, state) VALUES(?,?,?,?,?,?,?,?,?,?,?)",
        {id, text_of(row, "title"), text_of(row, "accept"), text_of(row, "refA"), f.needs, f.judged,
         f.not_checkable, nf, now(), grp, state});
    summary.push_back(Json{{"check", id},
                           {"title", text_of(row, "title")},
                           {"severity", severity},
                           {"group", grp},
                           {"findings", nf},
                           {"pages_judged", f.judged},
                           {"not_checkable", f.not_checkable},
                           {"state", state},
                           {"source", text_of(row, "refA")},
                           {"guess", library::shared().is_guess(id)}});
  };
  auto store_check = [&](const std::string& id, Final f) {
    store_row(id, f, [&](const Put& put) {
      for (const auto& x : f.findings) {
        put(x.url, x.evidence,
            x.severity ? std::optional<std::string_view>(*x.severity) : std::nullopt);
      }
    });
  };
  auto stream_check = [&](const std::string& id, const StreamedFindings& s) {
    store_row(id, s.counts, s.each);
  };
  Folder folder(store_check, stream_check, severities);
  ro.sink = [&](const std::string& id, Final f) { folder.add(*plan, id, std::move(f)); };
  ro.stream = [&](const std::string& id, StreamedFindings s) {
    folder.add(*plan, id, std::move(s));
  };
  run_checks(c, ro);
  clear();

  fs::path summary_file = o.run / "checks_summary.json";
  if (o.only_ai) {
    std::set<std::string> kept(stored.begin(), stored.end());
    Json merged_summary = Json::array();
    std::string earlier;
    if (try_read_file(summary_file, earlier)) {
      Json old = loads(earlier);
      if (!old.is_array()) {
        throw ParseError("The earlier summary " + summary_file.string() +
                         " is not a list; remove it and run the checks again.");
      }
      for (const auto& e : old) {
        if (!e.is_object() || !e.contains("check") || !e["check"].is_string()) {
          throw ParseError("An entry of the earlier summary " + summary_file.string() +
                           " has no check id; remove the file and run the checks again.");
        }
        if (!kept.count(text_at(e, "check"))) merged_summary.push_back(e);
      }
    }
    for (auto& e : summary) merged_summary.push_back(e);
    summary = std::move(merged_summary);
    // A fresh reader only names the model that did the review.
    reader::Reader rd;
    const std::string by = rd.model.value_or(rd.embed_model.value_or(""));
    const bool stopped = reader::stop_asked() || (o.stop && o.stop());
    Json record{{"at", now()}, {"state", stopped ? "stopped" : "done"}, {"by", by}};
    c.db.execute("INSERT OR REPLACE INTO settings VALUES('ai_review', ?)", {dumps(record)});
  } else {
    if (o.stop && o.stop()) throw Stopped("The checks were stopped by the user.");
    Json flags = Json::object(), ran = Json::object(), ck = Json::object();
    for (const auto& e : summary) {
      std::string cat = category_of(e["check"]);
      flags[cat] = flags.value(cat, 0) + e["findings"].get<std::int64_t>();
      ran[cat] = ran.value(cat, 0) + 1;
      ck[e["check"].get<std::string>()] = Json::array({e["findings"], e["state"]});
    }
    (*progress)(true, Json{{"st", "done"}, {"flags", flags}, {"ran", ran}, {"ck", ck}});
  }
  if (o.stop && o.stop() && !o.only_ai) throw Stopped("The checks were stopped by the user.");
  if (began) library::mark_audit_ended(c.db, *began);
  c.db.commit();
  write_atomic(summary_file, dumps(summary, {.indent = 1, .item_separator = ","}));
  console_report(summary, dupes, library::crawl_counts(c.db));
}

}  // namespace zelto::checks

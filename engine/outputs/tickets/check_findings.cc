#include "check_findings.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "crawl/stored_crawl/stored_crawl.h"
#include "folders/check_library/check_library.h"

namespace zelto::tickets {

namespace {

// Each check's findings in the order they were written, read through the
// index on check_id, so one check at a time is held.
constexpr std::string_view FINDINGS_INDEX_SQL =
    "CREATE INDEX IF NOT EXISTS findings_check ON findings(check_id)";
constexpr std::string_view FINDINGS_BY_CHECK =
    "SELECT check_id, url, evidence, severity FROM findings ORDER BY check_id, rowid";

// The findings of one check while they are read: each URL a position in
// the address table (or past it, a text of this check's own), each
// evidence text held once, each group a list of number pairs.
class CheckFindings : public Finds {
 public:
  struct Group {
    std::string severity;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> finds;  // (URL, evidence)
  };

  explicit CheckFindings(const checks::AddressTable& table) : table_(table) {}

  void start(std::string check) {
    check_ = std::move(check);
    groups_.clear();
    others_.clear();
    evidence_.clear();
  }
  const std::string& check() const { return check_; }
  void add(std::uint32_t tpl, const std::string& url, const std::string& evidence,
           const std::string& severity) {
    auto [it, fresh] = groups_.try_emplace(tpl);
    if (fresh) it->second.severity = severity;
    it->second.finds.emplace_back(url_number(url), evidence_.id(evidence));
  }
  std::map<std::uint32_t, Group>& groups() { return groups_; }

  // Puts a group's findings in (URL, evidence) order and reads them as Finds.
  void open(Group& g) {
    std::sort(g.finds.begin(), g.finds.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) {
        if (a.first < table_.size() && b.first < table_.size()) return a.first < b.first;
        int c = text_of(a.first).compare(text_of(b.first));
        if (c != 0) return c < 0;
      }
      return a.second != b.second && evidence_.text(a.second) < evidence_.text(b.second);
    });
    open_ = &g;
  }
  std::size_t size() const override { return open_->finds.size(); }
  const std::string& url(std::size_t i) const override { return text_of(open_->finds[i].first); }
  const std::string& evidence(std::size_t i) const override {
    return evidence_.text(open_->finds[i].second);
  }

 private:
  std::uint32_t url_number(const std::string& url) {
    std::size_t at = table_.find(url);
    if (at != checks::AddressTable::npos) return static_cast<std::uint32_t>(at);
    return static_cast<std::uint32_t>(table_.size()) + others_.id(url);
  }
  const std::string& text_of(std::uint32_t n) const {
    return n < table_.size() ? table_.at(n) : others_.text(n - table_.size());
  }

  const checks::AddressTable& table_;
  std::string check_;
  std::map<std::uint32_t, Group> groups_;
  Names others_, evidence_;
  const Group* open_ = nullptr;
};

// Makes the tickets of the check just read, writing each one's URL list
// and letting its findings go.
void make_check_tickets(CheckFindings& found, const PageTemplates& p, TicketRun& run) {
  const std::string& check = found.check();
  auto def = run.defs.find(check);
  Definition d = def != run.defs.end() ? def->second : Definition{check, "", ""};
  Json entry = library::shared().entry(check);
  for (auto& [tpl, g] : found.groups()) {
    Head head{check, p.names.text(tpl), g.severity, p.label_of(p.names.text(tpl))};
    found.open(g);
    Ticket t = make_ticket(check + "|" + head.tpl, head, found, d, entry, run.values, run.visitors);
    write_url_list(run.stage, t, found);
    std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(g.finds);
    run.made.push_back({std::move(t), g.severity});
  }
}

}  // namespace

// Reads the findings check by check and makes their tickets, in the order
// of their keys.
void finding_tickets(checks::Crawl& crawl, PageTemplates& p, TicketRun& run) {
  for (const auto& r :
       crawl.db.query("SELECT check_id, title, acceptance, source FROM checks_run")) {
    run.defs[r[0].as_text()] = Definition{r[1].as_text(), r[2].as_text(), r[3].as_text()};
  }
  group_other_urls(crawl, p);
  crawl.db.execute(FINDINGS_INDEX_SQL);
  const library::Library& lib = library::shared();
  CheckFindings found(*p.table);
  bool any = false, skipped = false;
  crawl.db.each(FINDINGS_BY_CHECK, {}, [&](const sql::Row& r) {
    std::string check = r[0].as_text();
    if (!any || check != found.check()) {
      if (any) make_check_tickets(found, p, run);
      skipped = lib.is_guess(check) || lib.retired(check);
      found.start(std::move(check));
      any = true;
    }
    if (skipped) return true;
    std::string url = r[1].as_text();
    found.add(template_number(crawl, p, url), url, r[2].as_text(), r[3].as_text());
    return true;
  });
  if (any) make_check_tickets(found, p, run);
  std::stable_sort(run.made.begin(), run.made.end(),
                   [](const Made& a, const Made& b) { return a.ticket.key < b.ticket.key; });
}

}  // namespace zelto::tickets

// Reading one downloaded report as it streams: every table of the file, its
// header row told from its first rows, its descriptions, and each row below
// converted as it comes; derived page rows folded into the pages of Search
// Console, and the date window the data covers.
#include <deque>

#include "branches.h"
#include "core/regex.h"
#include "core/text.h"
#include "reading.h"

namespace zelto::dataimport {

namespace {

const std::string kDerived = "_pages_from_";
// The lines an Analytics export opens with name the period its rows cover:
// "# Start date: 20261101" and "# End date: 20261128".
const Regex kStated(R"(^#\s*(start|end) date\s*:\s*(.+)$)", Regex::IGNORECASE);
const std::string kNoHeaderWhy = "no column names Zelto knows in its first 15 lines";
const std::string kDerivedFrom[] = {"query_page", "page_device"};

void fold_derived(Imported& out) {
  std::vector<std::string> derived;
  for (const auto& [pair, records] : out.pairs()) {
    for (const std::string& kind : kDerivedFrom) {
      if (pair.first == "gsc" && pair.second == kind) derived.push_back(kind);
    }
  }
  for (const std::string& kind : derived) {
    derive_pages(kind, out);
    if (!out.has("gsc", "page")) {
      Records pages = std::move(out.at("gsc", kDerived + kind));
      out.at("gsc", "page") = std::move(pages);
    }
    out.erase("gsc", kDerived + kind);
  }
}

// One table as it is read: its first rows held until its header row and
// shape are told, then each row made a record and handed to every
// description's conversion.
class TableReading {
 public:
  TableReading(std::string name, const ReadOptions& options, const Absu& absu, Reading& into)
      : name_(std::move(name)), options_(options), absu_(absu), into_(into) {}

  void row(Cells&& row) {
    if (headless_) return;
    if (!decided_) {
      // As a table of the whole file keeps its rows: none past a header
      // window without a header row.
      if (first_.size() == kHeaderWindow && !header_row(first_)) {
        headless_ = true;
        return;
      }
      first_.push_back(std::move(row));
      if (first_.size() == kDecideRows) decide();
      return;
    }
    take(std::move(row));
  }

  void end() {
    if (!decided_ && !headless_) decide();
    if (!hi_) {
      into_.tables.push_back(Json{{"table", name_}, {"used", false}, {"why", kNoHeaderWhy}});
      return;
    }
    // The period the export says it covers stands before the first and
    // last day its rows name: a landing-page table has no day column.
    if (stated_ && into_.dates.empty()) into_.dates = *stated_;
    for (Conversion& c : conversions_) {
      Json r = c.finish(into_.tables, into_.needs);
      if (r.contains("days") && r["days"].is_number() && r["days"].get<long>() != 0) {
        into_.days = r["days"].get<long>();
      }
      if (r.contains("dates") && !r["dates"].empty() && into_.dates.empty()) {
        into_.dates = r["dates"];
      }
    }
  }

 private:
  void decide() {
    decided_ = true;
    hi_ = header_row(first_);
    if (!hi_) return;
    stated_ = stated_period(*hi_);
    bool shape = gsc_shape(first_, *hi_);
    for (const Cell& c : first_[*hi_]) headers_.push_back(strip(c.text));
    for (Description& d : what(name_, headers_, options_.source, options_.override_map, shape)) {
      conversions_.emplace_back(name_, std::move(d), options_.traffic, absu_, into_.rows);
    }
    for (std::size_t i = *hi_ + 1; i < first_.size(); ++i) take(std::move(first_[i]));
    std::vector<Cells>().swap(first_);
  }

  // The ISO first and last day the lines above the header row state, or
  // nothing when they do not state both or the first comes after the last.
  std::optional<Json> stated_period(std::size_t header) const {
    std::optional<Date> start, end;
    for (std::size_t i = 0; i < header; ++i) {
      if (first_[i].empty()) continue;
      auto m = kStated.search(strip(first_[i][0].text));
      if (!m) continue;
      (ascii_lower(m->group(1)) == "start" ? start : end) = day(m->group(2));
    }
    if (!start || !end || *end < *start) return std::nullopt;
    return Json::array({iso(*start), iso(*end)});
  }

  void take(Cells&& row) {
    if (!hi_) return;
    Record r = record_of(headers_, std::move(row));
    for (Conversion& c : conversions_) c.take(r);
  }

  std::string name_;
  const ReadOptions& options_;
  const Absu& absu_;
  Reading& into_;
  std::vector<Cells> first_;
  bool headless_ = false, decided_ = false;
  std::optional<std::size_t> hi_;
  std::optional<Json> stated_;
  std::vector<std::string> headers_;
  std::deque<Conversion> conversions_;  // a deque: each stays where it is
};

class ReadingSink : public TableSink {
 public:
  ReadingSink(const ReadOptions& options, Reading& into)
      : options_(options), absu_(absu_for(options.start)), into_(into) {}
  void begin(const std::string& name) override { table_.emplace(name, options_, absu_, into_); }
  void row(Cells&& row) override { table_->row(std::move(row)); }
  void end() override {
    table_->end();
    table_.reset();
  }
  void passed_over(const std::string& name, const std::string& why) override {
    into_.tables.push_back(Json{{"table", name}, {"used", false}, {"why", why}});
  }

 private:
  const ReadOptions& options_;
  Absu absu_;
  Reading& into_;
  std::optional<TableReading> table_;
};

}  // namespace

Reading read_records(const std::string& path, const ReadOptions& options) {
  Reading into;
  ReadingSink sink(options, into);
  each_table(path, options.limits, sink);
  fold_derived(into.rows);
  if (into.dates.size() == 2 && (!into.days || *into.days == 0)) {
    Date a = *day(into.dates[0].get<std::string>()), b = *day(into.dates[1].get<std::string>());
    into.days = days_between(a, b);
  }
  return into;
}

Json read(const std::string& path, const ReadOptions& options) {
  Reading r = read_records(path, options);
  Json rows = Json::object();
  for (auto& [pair, records] : r.rows.pairs()) {
    rows[pair.first][pair.second] = records_json(records);
    records = Records();  // each kind is held once: as JSON now
  }
  return Json{{"rows", std::move(rows)},
              {"tables", std::move(r.tables)},
              {"needs", std::move(r.needs)},
              {"days", r.days ? Json(*r.days) : Json()},
              {"dates", std::move(r.dates)}};
}

}  // namespace zelto::dataimport

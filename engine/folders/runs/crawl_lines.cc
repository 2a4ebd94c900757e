// One crawl's data for the window as lines of JSON, each read on its own as
// it arrives: a head line with the page rows' keys and how many rows and
// findings follow ({"keys": [...], "counts": {"pages": n, "findings": n}}), the page
// rows as arrays of values in batches, each check's findings as columns
// (the flagged page by its row number, each distinct evidence and severity
// once), every other member of crawl_data in one line, and an end line.
// The window never holds the whole text, and the page holds each repeated
// string once. A crawl the window could not hold in the memory free for it
// is refused before anything else is written: one line,
// {"refused": sentence}, which the page says as the engine's reason.
#include <cstdlib>
#include <unordered_map>

#include "connected.h"
#include "core/json.h"
#include "core/name_hash.h"
#include "core/numbers.h"
#include "crawl_parts.h"
#include "memory_room.h"
#include "row_json.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {
namespace {

// A line is handed on once the text passes a piece.
constexpr std::size_t kPiece = 1 << 20;
// Page rows and findings per line at most.
constexpr std::size_t kBatchBytes = 256 << 10;
constexpr std::size_t kFindingsPerLine = 100000;

// What a crawl adds to the window that asks for it, from the peaks
// bench/scale/window measures on generated crawls (a million pages and 6.7
// million findings: 2.8 to 3.3 GB), rounded up: each page row with what the
// screens derive from it, and each finding. The window itself and its web
// process already run, so their own memory is no longer free and is not
// counted again.
constexpr double kPerPage = 2000;
constexpr double kPerFinding = 110;
// Each stored row of a connected source (Search Console, Analytics, Bing,
// Clarity, backlinks) whose figures go out with a page or a flagged
// address: a crawl of few pages with a million rows of each of four kinds,
// each row an orphan flag's, took the window 5,712 MiB, about 1,420 bytes
// a row.
constexpr double kPerTakenRow = 1500;
// Each other row of the kinds the engine host reads, which it holds only to
// look the pages up while it writes: 400,000 rows of pages outside a crawl
// took the window 223 MB at its peak.
constexpr double kPerLookedUpRow = 500;
// What stays free beside the crawl for the page's working room (a screen's
// table, a workbook written, a chart drawn): a 35-URL crawl needs well
// under a megabyte of its own, and opens while 450 MB are free.
constexpr double kWorkingRoom = 100e6;

constexpr const char* kRoomVariable = "ZELTO_WINDOW_ROOM_MB";

// The memory free for the window, in bytes: the setting's megabytes when
// set, else what this computer and the memory limits of the control
// groups the engine host runs in leave; 0 when unknown.
double free_memory() {
  if (const char* set = std::getenv(kRoomVariable); set && *set) return std::atof(set) * 1e6;
  return memory_room();
}

long long rows_of(sql::Db& db, const char* table) {
  if (!db.has_table(table)) return 0;
  return db.scalar(std::string("SELECT count(*) FROM ") + table).as_int();
}

// What a crawl holds that the window keeps: its URLs, flags and the rows
// of its connected sources the window reads.
struct Held {
  long long pages = 0;
  long long findings = 0;
  HeldRows source_rows;
};

Held held_of(sql::Db& db) {
  return {rows_of(db, "responses"), rows_of(db, "findings"), held_rows(db)};
}

// What the crawl holds, as the refusal says it: "12 URLs, 4,000,000 rows of
// connected data and 1,980,110 flags".
std::string held_text(const Held& h) {
  std::string out = format_thousands(h.pages) + " URLs";
  const long long rows = h.source_rows.taken + h.source_rows.looked_up;
  if (rows > 0)
    out += ", " + format_thousands(rows) +
           (rows == 1 ? " row of connected data" : " rows of connected data");
  return out + " and " + format_thousands(h.findings) + " flags";
}

// The sentence refusing a crawl whose own share of memory (its pages,
// findings and source rows) and the page's working room would not fit in
// the memory free for the window; empty when it fits or the room is unknown.
std::string refusal(const Held& h) {
  const double share = kPerPage * static_cast<double>(h.pages) +
                       kPerFinding * static_cast<double>(h.findings) +
                       kPerTakenRow * static_cast<double>(h.source_rows.taken) +
                       kPerLookedUpRow * static_cast<double>(h.source_rows.looked_up);
  const double need = share + kWorkingRoom;
  const double room = free_memory();
  if (room <= 0 || need <= room) return "";
  return "this crawl holds " + held_text(h) + ", which would take the window about " +
         size_text(static_cast<std::int64_t>(need)) + " of memory, and this computer has " +
         size_text(static_cast<std::int64_t>(room)) +
         " free; close other programs and Try Again, or read its flags with zelto findings or the "
         "All Flags workbook";
}

// The lines as they are written, handed on a piece at a time at line ends.
class Lines {
 public:
  explicit Lines(const TextSink& sink) : sink_(sink) {}
  std::string text;
  void end_line() {
    text += '\n';
    if (text.size() >= kPiece) hand_on();
  }
  void finish() { hand_on(); }

 private:
  void hand_on() {
    sink_(text);
    text.clear();
  }
  const TextSink& sink_;
};

void append_keys(std::string& out, const std::vector<std::string_view>& keys) {
  out += '[';
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) out += ", ";
    append_string(out, keys[i]);
  }
  out += ']';
}

// The page rows in batches, and each row's number by its URL.
NameMap<std::size_t> write_pages(Lines& out, sql::Db& db, const fs::path& dir,
                                 const fs::path& cache, Connected& connected) {
  NameMap<std::size_t> numbers;
  std::size_t batch = 0;
  const auto close_batch = [&] {
    out.text += "]}";
    out.end_line();
    batch = 0;
  };
  write_page_rows(db, dir, cache, RowSelect{}, connected, RowForm::array,
                  [&](std::string_view url, std::string_view row) {
                    numbers.emplace(url, numbers.size());
                    out.text += batch ? ", " : "{\"pages\": [";
                    batch += row.size();
                    out.text += row;
                    if (batch >= kBatchBytes) close_batch();
                  });
  if (batch) close_batch();
  return numbers;
}

// One column of values each written once: the distinct values in their
// first order, and for each row the number of its value.
class Column {
 public:
  void add(std::string&& value_text) {
    auto [it, added] = numbers_.try_emplace(std::move(value_text), numbers_.size());
    if (added) order_.push_back(&it->first);
    of_.push_back(it->second);
  }
  // `"values": [...]`, then `, "of": [...]` unless every row has the one
  // value or each its own (values[i]).
  void write(std::string& out, std::string_view values, std::string_view of) const {
    append_string(out, values);
    out += ": [";
    for (std::size_t i = 0; i < order_.size(); ++i) {
      if (i) out += ", ";
      out += *order_[i];
    }
    out += ']';
    if (order_.size() == 1 || order_.size() == of_.size()) return;
    out += ", ";
    append_string(out, of);
    out += ": [";
    for (std::size_t i = 0; i < of_.size(); ++i) {
      if (i) out += ',';
      out += std::to_string(of_[i]);
    }
    out += ']';
  }
  std::size_t rows() const { return of_.size(); }
  void clear() {
    numbers_.clear();
    order_.clear();
    of_.clear();
  }

 private:
  NameMap<std::size_t> numbers_;
  std::vector<const std::string*> order_;
  std::vector<std::size_t> of_;
};

// Each check's findings, in crawl_data's order, as lines of columns: `at`
// the flagged page's row number (the address itself for one that is no
// page of the crawl), the evidence and the severity.
void write_findings(Lines& out, sql::Db& db, const NameMap<std::size_t>& numbers) {
  if (!db.has_table("findings")) return;
  std::string check, at;
  Column evidence, severity;
  const auto close_line = [&] {
    if (!evidence.rows()) return;
    out.text += "{\"findings\": {\"check\": ";
    append_string(out.text, check);
    out.text += ", \"at\": [" + at + "], ";
    evidence.write(out.text, "evidence", "said");
    out.text += ", ";
    severity.write(out.text, "severities", "severity");
    out.text += "}}";
    out.end_line();
    at.clear();
    evidence.clear();
    severity.clear();
  };
  std::string value;
  db.each(crawl_data_queries().at(1), {}, [&](const sql::Row& row) {
    const std::string id = row[0].as_text();
    if (id != check || evidence.rows() >= kFindingsPerLine) {
      close_line();
      check = id;
    }
    if (evidence.rows()) at += ',';
    const std::string url = row[1].as_text();
    if (auto n = numbers.find(url); n != numbers.end() && !row[1].is_null()) {
      at += std::to_string(n->second);
    } else {
      append_value(at, row[1]);
    }
    value.clear();
    append_value(value, row[2]);
    evidence.add(std::move(value));
    value.clear();
    append_value(value, row[3]);
    severity.add(std::move(value));
    value.clear();
    return true;
  });
  close_line();
}

}  // namespace

void write_crawl_lines(const fs::path& runs, const std::string& run, const TextSink& sink,
                       const fs::path& cache) {
  const fs::path dir = crawl_folder(runs, run);
  sql::Db db = open_crawl_db(dir);
  const Held held = held_of(db);
  Lines out(sink);
  if (const std::string refused = refusal(held); !refused.empty()) {
    out.text += "{\"refused\": ";
    append_string(out.text, refused);
    out.text += "}";
    out.end_line();
    out.finish();
    return;
  }
  out.text += "{\"keys\": ";
  append_keys(out.text, page_row_keys());
  out.text += ", \"counts\": {\"pages\": " + std::to_string(held.pages) +
              ", \"findings\": " + std::to_string(held.findings) + "}}";
  out.end_line();
  Connected connected(db);
  {
    const auto numbers = write_pages(out, db, dir, cache, connected);
    write_findings(out, db, numbers);
  }
  out.text += "{\"rest\": {";
  bool first = true;
  const MemberFn member = [&](std::string_view key, const std::string& text) {
    out.text += first ? "" : ", ";
    first = false;
    append_string(out.text, key);
    out.text += ": ";
    out.text += text;
  };
  write_head_members(dir, run, member);
  write_other_members(db, dir, connected, member);
  out.text += "}}";
  out.end_line();
  out.text += "{\"end\": true}";
  out.end_line();
  out.finish();
}

}  // namespace zelto::runs

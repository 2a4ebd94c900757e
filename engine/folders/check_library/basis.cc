/*
 * Stores, for each check, the groups of pages its findings stand on, and reads them back group by
 * group. The table has two forms: one row per address, or one row per check with its groups packed
 * into bytes, where a page is given by its rowid in urls if it has one and by its address if not.
 * BasisWriter writes the packed form through pack_groups(); each_basis_group() reads either form
 * and hands the caller plain addresses. ready_basis() has to run before writing, as it creates the
 * table or turns the address form into the packed one.
 */
#include "basis.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace zelto::library {

namespace {

constexpr std::string_view NUMBER_OF = "SELECT rowid FROM urls WHERE url = ?";
// At most this many numbers are looked up in one statement.
constexpr std::size_t LOOKED_UP_AT_ONCE = 500;
// Numbers one in this many of those up to the last, or denser, are read
// in one pass over the table.
constexpr std::size_t SCANNED_BEYOND = 4;
constexpr std::string_view EVERY_ADDRESS = "SELECT rowid, url FROM urls ORDER BY rowid";
constexpr std::string_view PUT_CHECK =
    "INSERT OR IGNORE INTO findings_basis(check_id, pages) VALUES(?,?)";
// The order matters: each_address_group() starts a new group whenever check or group changes, so
// unsorted rows would split one group into several.
constexpr std::string_view ADDRESS_ROWS =
    "SELECT check_id, grp, url FROM findings_basis ORDER BY check_id, grp, url";
constexpr std::string_view CHECK_ROWS =
    "SELECT check_id, pages FROM findings_basis ORDER BY check_id";

[[noreturn]] void damaged() {
  throw sql::DbError(
      "The record of the pages a finding stands on (findings_basis) holds a group whose bytes "
      "end inside a number or an address, or give a number past any a crawl holds, so the "
      "crawl database is damaged; run the crawl's checks again to write it anew.",
      SQLITE_CORRUPT);
}

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC 0x02,
// and a number below 128 takes one byte.
void put_number(std::string& out, std::uint64_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>((n & 0x7F) | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}

// The number at `at`, which moves past it.
std::uint64_t take_number(std::string_view bytes, std::size_t& at) {
  std::uint64_t n = 0;
  // Ends after ten bytes at most, so the shift stays below 64. Bytes that run out, or a tenth byte
  // that still announces more, fall through to damaged().
  for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if (!(byte & 0x80)) return n;
  }
  damaged();
}

// `total` and the number at `at` added, no greater than a rowid can be.
std::int64_t add_number(std::int64_t total, std::string_view bytes, std::size_t& at) {
  const std::uint64_t n = take_number(bytes, at);
  // Compares with the room left instead of adding first, since the sum itself could overflow.
  if (n > static_cast<std::uint64_t>(INT64_MAX - total)) damaged();
  return total + static_cast<std::int64_t>(n);
}

// A count at `at`, no greater than the bytes left could hold.
std::size_t take_count(std::string_view bytes, std::size_t& at) {
  const std::uint64_t n = take_number(bytes, at);
  // Keeps damaged bytes from causing a huge resize in unpack_groups(): a count of a million with
  // 20 bytes left is refused before memory is asked for.
  if (n > bytes.size() - at) damaged();
  return static_cast<std::size_t>(n);
}

// The two forms are told apart by the "url" column, which only the address form has.
bool address_form(sql::Db& db) {
  const std::vector<std::string> cols = db.columns(BASIS_TABLE);
  return std::find(cols.begin(), cols.end(), "url") != cols.end();
}

void each_address_group(sql::Db& db, const BasisGroupFn& fn) {
  std::string check;
  std::int64_t grp = -1;
  std::vector<std::string> pages;
  auto flush = [&] {
    if (!pages.empty()) fn(check, grp, pages);
    // Also needed after the callback, which gets the vector by reference and may have moved its
    // contents out, as ready_basis() does.
    pages.clear();
  };
  db.each(ADDRESS_ROWS, {}, [&](const sql::Row& row) {
    std::string id = row[0].as_text();
    const std::int64_t g = row[1].as_int();
    if (id != check || g != grp) {
      flush();
      check = std::move(id);
      grp = g;
    }
    pages.push_back(row[2].as_text());
    return true;
  });
  // No row follows the last group to push it out, so it is handed over here.
  flush();
}

// The number of an address in the urls table, through the statement the
// connection keeps (the audit asks it within its open transaction).
class NumberOf {
 public:
  explicit NumberOf(sql::Db& db) : db_(db), stmt_(db.kept_statement(NUMBER_OF)) {}
  // Only reset, not finalized, because the connection owns the statement and gives it out again.
  ~NumberOf() { sqlite3_reset(stmt_); }
  std::optional<std::int64_t> operator()(const std::string& url) {
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    sqlite3_reset(stmt_);
    // SQLITE_STATIC makes no copy of the address; that holds because each call binds anew before
    // it steps.
    sqlite3_bind_text(stmt_, 1, url.data(), static_cast<int>(url.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return sqlite3_column_int64(stmt_, 0);
    if (rc == SQLITE_DONE) return std::nullopt;
    throw sql::DbError("The crawl's addresses could not be read (" +
                           std::string(sqlite3_errmsg(db_.handle())) +
                           "); the crawl database may be damaged.",
                       rc);
  }

 private:
  sql::Db& db_;
  sqlite3_stmt* stmt_;
};

// The addresses of `numbers` (ascending, distinct) in the urls table, at
// the same positions; a number the table does not hold (no flow removes a
// row of it) gives "". Asked many at once: a statement outside a
// transaction takes the database's lock anew each time.
std::vector<std::string> addresses_of(sql::Db& db, const std::vector<std::int64_t>& numbers) {
  std::vector<std::string> out(numbers.size());
  if (numbers.empty()) return out;
  // Most of the table: read it through once.
  if (numbers.size() * SCANNED_BEYOND >= static_cast<std::size_t>(numbers.back())) {
    // Both sides ascend, so one position moving forward through the numbers is enough; a number
    // passed without a match keeps its empty string.
    std::size_t at = 0;
    db.each(EVERY_ADDRESS, {}, [&](const sql::Row& row) {
      const std::int64_t n = row[0].as_int();
      while (at < numbers.size() && numbers[at] < n) ++at;
      if (at == numbers.size()) return false;
      if (numbers[at] == n) out[at] = row[1].as_text();
      return true;
    });
    return out;
  }
  // 1200 numbers take three statements, of 500, 500 and 200.
  for (std::size_t at = 0; at < numbers.size(); at += LOOKED_UP_AT_ONCE) {
    const std::size_t n = std::min(LOOKED_UP_AT_ONCE, numbers.size() - at);
    std::string sql = "SELECT rowid, url FROM urls WHERE rowid IN (";
    for (std::size_t i = 0; i < n; ++i) sql += i ? ",?" : "?";
    sql += ")";
    const sql::Params params(numbers.begin() + static_cast<std::ptrdiff_t>(at),
                             numbers.begin() + static_cast<std::ptrdiff_t>(at + n));
    db.each(sql, params, [&](const sql::Row& row) {
      // The rows may come in any order, so each finds its place by its number; the search hits
      // exactly, as only numbers asked for come back.
      auto it = std::lower_bound(numbers.begin(), numbers.end(), row[0].as_int());
      out[static_cast<std::size_t>(it - numbers.begin())] = row[1].as_text();
      return true;
    });
  }
  return out;
}

// Works in two steps: unpack all checks and gather their numbers, then fetch each distinct address
// once and rebuild the groups. A page shared by many groups is thus looked up a single time.
void each_packed_group(sql::Db& db, const BasisGroupFn& fn) {
  std::vector<std::pair<std::string, std::vector<PackedGroup>>> checks;
  std::vector<std::int64_t> all;
  db.each(CHECK_ROWS, {}, [&](const sql::Row& row) {
    auto& [check, groups] = checks.emplace_back(row[0].as_text(), unpack_groups(row[1].as_text()));
    for (const PackedGroup& g : groups) all.insert(all.end(), g.numbers.begin(), g.numbers.end());
    return true;
  });
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  const std::vector<std::string> addresses = addresses_of(db, all);
  // Each number asked for here was put into `all` above, so the search finds it.
  auto address = [&](std::int64_t n) -> const std::string& {
    return addresses[static_cast<std::size_t>(std::lower_bound(all.begin(), all.end(), n) -
                                              all.begin())];
  };
  std::vector<std::string> pages;
  for (auto& [check, groups] : checks) {
    for (PackedGroup& g : groups) {
      pages = std::move(g.others);
      for (std::int64_t n : g.numbers)
        if (const std::string& a = address(n); !a.empty()) pages.push_back(a);
      // The addresses come from two sources, written out and looked up in rowid order, so they are
      // sorted together and repeats dropped before the callback.
      std::sort(pages.begin(), pages.end());
      pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
      if (!pages.empty()) fn(check, g.grp, pages);
    }
    // Swapping with an empty vector gives the memory of a finished check back at once.
    std::vector<PackedGroup>().swap(groups);
  }
}

}  // namespace

// Groups and the numbers in each must ascend, since only differences are stored; a step down would
// wrap to a huge value that unpack_groups() refuses. A first group 2 with numbers 5 and 9 and the
// address "ab" becomes 2, 2, 1, 5, 4, 2, "ab": group, two counts, 5, 9 - 5, length, text.
std::string pack_groups(const std::vector<PackedGroup>& groups) {
  std::string out;
  std::int64_t grp_before = 0;
  for (const PackedGroup& g : groups) {
    put_number(out, static_cast<std::uint64_t>(g.grp - grp_before));
    grp_before = g.grp;
    put_number(out, g.numbers.size());
    put_number(out, g.others.size());
    std::int64_t before = 0;
    for (std::int64_t n : g.numbers) {
      put_number(out, static_cast<std::uint64_t>(n - before));
      before = n;
    }
    for (const std::string& a : g.others) {
      put_number(out, a.size());
      out += a;
    }
  }
  return out;
}

std::vector<PackedGroup> unpack_groups(std::string_view bytes) {
  std::vector<PackedGroup> out;
  std::int64_t grp = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    PackedGroup& g = out.emplace_back();
    g.grp = grp = add_number(grp, bytes, at);
    // Each number takes a byte at least, each address its length's byte.
    g.numbers.resize(take_count(bytes, at));
    g.others.resize(take_count(bytes, at));
    std::int64_t n = 0;
    // Adds the differences up again: 5 and 4 give 5 and 9. The sum starts at 0 in each group,
    // while the group number runs on across groups.
    for (std::int64_t& number : g.numbers) number = n = add_number(n, bytes, at);
    for (std::string& a : g.others) {
      // The length is checked against the bytes left, so the cut below cannot come up short.
      const std::size_t length = take_count(bytes, at);
      a = bytes.substr(at, length);
      at += length;
    }
  }
  return out;
}

void each_basis_group(sql::Db& db, const BasisGroupFn& fn) {
  if (!db.has_table(BASIS_TABLE)) return;
  if (address_form(db)) {
    each_address_group(db, fn);
  } else {
    each_packed_group(db, fn);
  }
}

void ready_basis(sql::Db& db) {
  if (!db.has_table(BASIS_TABLE)) return void(db.execute(BASIS_SCHEMA));
  if (!address_form(db)) return;
  // The old rows are held in memory in full, because the table is dropped before the new form is
  // written.
  std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> kept;
  each_address_group(
      db, [&](const std::string& check, std::int64_t grp, std::vector<std::string>& pages) {
        if (kept.empty() || kept.back().first != check) kept.emplace_back(check, 0);
        auto& groups = kept.back().second;
        // The position in the vector is the group number, so gaps become empty groups: groups 0
        // and 3 give four entries, and keep() skips the two empty ones. Group numbers ascend
        // within a check, so this never cuts entries off.
        groups.resize(static_cast<std::size_t>(grp) + 1);
        groups.back() = std::move(pages);
      });
  // The DELETE opens the transaction when none is open.
  db.execute("DELETE FROM findings_basis");
  db.execute("DROP TABLE findings_basis");
  db.execute(BASIS_SCHEMA);
  BasisWriter writer(db);
  for (const auto& [check, groups] : kept) writer.keep(check, groups);
}

BasisWriter::BasisWriter(sql::Db& db) : db_(db), urls_(db.has_table("urls")) {}

// Takes the groups of one check at once, the position being the group number. Pages without a row
// in urls, or all pages when there is no such table, are kept as addresses.
void BasisWriter::keep(const std::string& check,
                       const std::vector<std::vector<std::string>>& groups) {
  std::optional<NumberOf> number;
  if (urls_) number.emplace(db_);
  std::vector<PackedGroup> packed;
  for (std::size_t at = 0; at < groups.size(); ++at) {
    PackedGroup g;
    g.grp = static_cast<std::int64_t>(at);
    for (const std::string& page : groups[at]) {
      if (auto n = number ? (*number)(page) : std::nullopt) {
        g.numbers.push_back(*n);
      } else {
        g.others.push_back(page);
      }
    }
    // Skipped without renumbering: the groups after it keep their own positions.
    if (g.numbers.empty() && g.others.empty()) continue;
    // pack_groups() needs ascending numbers, and a page named twice in a group is kept once.
    std::sort(g.numbers.begin(), g.numbers.end());
    g.numbers.erase(std::unique(g.numbers.begin(), g.numbers.end()), g.numbers.end());
    std::sort(g.others.begin(), g.others.end());
    g.others.erase(std::unique(g.others.begin(), g.others.end()), g.others.end());
    packed.push_back(std::move(g));
  }
  // Resets the look-up statement, so no read is left open on urls when the row is written.
  number.reset();
  // A check without any page gets no row.
  if (!packed.empty()) db_.execute(PUT_CHECK, {check, sql::Blob{pack_groups(packed)}});
}

}  // namespace zelto::library

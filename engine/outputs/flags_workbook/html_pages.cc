// The HTML Pages tab and workbook: every HTML page that answered 200, most
// clicked then most linked first, with its texts, indexability, depth,
// links, sitemap presence, size, time, clicks and flag counts.
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "all_flags.h"
#include "core/numbers.h"
#include "core/safe_name.h"
#include "core/text.h"
#include "flags_workbook.h"
#include "folders/paths/paths.h"
#include "outputs/pack/pack.h"

namespace zelto::xlsx {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view TAB = "HTML Pages";
constexpr std::uint32_t TAB_COLOR = 0x2FA66A;
constexpr std::uint32_t REVIEW_FILL = 0xFFF1CC;
constexpr std::uint32_t FAIL_FILL = 0xF8D7DA;

struct Column {
  std::string_view title;
  double width;
};

// Every trailing slash goes, so "/shop//" and "/shop" compare as equal; a text of slashes alone
// becomes empty.
std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

// The page's group name (the pack's "group"; "template" from other callers).
std::string group_of(const Json& p) {
  std::string g = text_of(member(p, "group"));
  return g.empty() ? text_of(member(p, "template")) : g;
}

// The caller passes shown already cut to the cap, and the cap is asked for again here to choose
// the wording: with a cap of 200000, 250000 pages take the first branch and 200000 pages the
// second.
std::string note_of(std::int64_t shown, std::int64_t total, bool links_cut) {
  std::string note =
      format_thousands(shown) + " of " + format_thousands(total) + " HTML pages that answered 200";
  if (total > html_cap()) {
    note += ", the most clicked then the most linked first. Every URL: Export, Crawl Tables (CSV).";
  } else {
    note += ", every one, the most clicked then the most linked first.";
  }
  if (links_cut) {
    note +=
        " Excel takes at most 65,530 links on a sheet, so the addresses after that are plain text.";
  }
  return note;
}

}  // namespace

// The kinds are tested in turn and the first match decides, with text that holds no integer handed
// back as it came. Table cells go through here, so a number stored as text still lands in the
// sheet as a number.
Json to_int(const Json& v) {
  if (v.is_number_integer()) return v;
  if (v.is_number_float()) {
    double d = v.get<double>();
    // NaN goes back unchanged while an infinity stops the workbook with an error. For the rest,
    // 3.9 becomes 3 and -3.9 becomes -3.
    if (std::isnan(d)) return v;
    if (std::isinf(d)) throw Error("An infinite number cannot be written as a whole number.");
    return static_cast<std::int64_t>(std::trunc(d));
  }
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    std::string t = strip(v.get<std::string>());
    std::string_view s = t;
    // One leading sign is stepped over, and at least one digit must follow: " -12 " gives -12,
    // while "-", "1.5" and "12px" stay text.
    std::size_t at = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    bool digits = s.size() > at &&
                  std::all_of(s.begin() + at, s.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
      try {
        // stoll throws when the digits do not fit 64 bits; the empty catch lets such a text fall
        // through and be returned unchanged.
        return std::stoll(t);
      } catch (const std::exception&) {
      }
    }
    // The untrimmed text is tested, so "" becomes null but a text of blanks stays a text.
    if (v.get_ref<const std::string&>().empty()) return nullptr;
    return v;
  }
  if (v.is_null()) return nullptr;
  return v;
}

// Noindex is looked at first, so a page that is both noindex and canonicalized reads "No:
// noindex". A page without a canonical, or whose canonical differs from its address only in
// trailing slashes, counts as indexable.
std::string indexable(const Json& p) {
  if (pack::noindex(p)) return "No: noindex";
  std::string canonical = text_of(member(p, "canonical"));
  if (canonical.empty()) return "Yes";
  return without_trailing_slashes(canonical) != without_trailing_slashes(text_of(member(p, "url")))
             ? "No: canonicalized"
             : "Yes";
}

// Writes the tab at place at, or after the last sheet when at is empty, and returns the number of
// HTML pages found, which can exceed the rows written. The flag counts are copied into cells here,
// so each count_flag call must come before this one.
std::int64_t html_sheet(Book& book, const PageTable& all, std::optional<std::size_t> at,
                        bool flagged) {
  const Looks looks(book);
  std::vector<std::uint32_t> pages;  // the HTML pages' places
  for (std::uint32_t i = 0; i < all.size(); ++i) {
    if (all.html_200(i)) pages.push_back(i);
  }
  // Page Group and Clicks become columns as soon as one HTML page has a value. Pages beyond the
  // row cap count too, so a column can appear with no filled cell in the rows shown.
  bool groups = std::any_of(pages.begin(), pages.end(),
                            [&](std::uint32_t p) { return !all.group(p).empty(); });
  bool clicks = std::any_of(pages.begin(), pages.end(),
                            [&](std::uint32_t p) { return all.clicks(p).has_value(); });
  bool flags = flagged;

  Sheet& ws = at ? book.insert_sheet(*at, std::string(TAB)) : book.add_sheet(std::string(TAB));
  ws.tab_color(TAB_COLOR);
  std::vector<Column> cols = {{"URL", 70}};
  if (groups) cols.push_back({"Page Group", 22});
  // Only the first entry names Column, because the list's element type is deduced from it. The
  // order must match the order in which row is filled below, since cells are placed by index
  // alone.
  for (Column c : {Column{"Title", 46},
                   {"Title Length", 8},
                   {"Meta Description", 60},
                   {"Meta Description Length", 10},
                   {"H1", 40},
                   {"Canonical", 50},
                   {"Indexable", 22},
                   {"Crawl Depth", 8},
                   {"Inlinks", 8},
                   {"In XML Sitemap", 9},
                   {"Size (Bytes)", 11},
                   {"Response Time (ms)", 11}}) {
    cols.push_back(c);
  }
  if (clicks) cols.push_back({"Clicks", 8});
  if (flags) {
    cols.push_back({"Must Fix Flags", 9});
    cols.push_back({"Review Flags", 9});
  }
  std::vector<std::string> titles;
  std::vector<double> widths;
  // Column numbers count from 1, read off after each title is added: Indexable is column 8 without
  // Page Group and 9 with it. must_fix_col stays 0 when there are no flag columns, and is then not
  // used.
  int indexable_col = 0, must_fix_col = 0;
  for (const auto& c : cols) {
    titles.emplace_back(c.title);
    widths.push_back(c.width);
    if (c.title == "Indexable") indexable_col = static_cast<int>(titles.size());
    if (c.title == "Must Fix Flags") must_fix_col = static_cast<int>(titles.size());
  }
  header(book, ws, titles, widths);

  // Most clicks, most inlinks, then the address.
  std::vector<std::uint32_t> keyed = pages;
  // A page without click data sorts as one with 0 clicks. The address as last key makes the order
  // definite when clicks and inlinks tie.
  std::stable_sort(keyed.begin(), keyed.end(), [&](std::uint32_t a, std::uint32_t b) {
    std::int64_t ca = all.clicks(a).value_or(0), cb = all.clicks(b).value_or(0);
    if (ca != cb) return ca > cb;
    if (all.inlinks(a) != all.inlinks(b)) return all.inlinks(a) > all.inlinks(b);
    return all.url(a) < all.url(b);
  });
  // A negative cap counts as 0, which leaves only the heading and the note.
  std::int64_t cap_rows = std::max<std::int64_t>(0, html_cap());
  auto shown = static_cast<std::size_t>(std::min<std::int64_t>(cap_rows, std::ssize(keyed)));
  // The sheet's room at once: at 100,000 pages its text is tens of megabytes.
  std::size_t text_bytes = 0;
  for (std::size_t i = 0; i < shown; ++i) {
    // An upper figure for each row: its stored texts, its group name, the longest indexability
    // word and the sitemap's "Yes".
    text_bytes += all.text_bytes(keyed[i]) + (groups ? all.group(keyed[i]).size() : 0) +
                  std::string_view("No: canonicalized").size() + std::string_view("Yes").size();
  }
  ws.reserve(static_cast<std::int64_t>(shown), text_bytes);
  // Each shown page's row by its place in the page list: the rows are
  // written as the store gives the pages, in address order.
  std::vector<std::uint32_t> row_of(all.size(), 0);
  // Row 1 is the heading, so the first page in sort order gets row 2. A 0 left in row_of marks a
  // page beyond the cap, and the filter passed to each_page relies on that.
  for (std::size_t i = 0; i < shown; ++i) row_of[keyed[i]] = static_cast<std::uint32_t>(i) + 2;
  keyed = {};
  all.each_page(
      [&](std::uint32_t at_page, const Json& p) {
        std::int64_t r = row_of[at_page];
        std::string url = text_of(member(p, "url"));
        std::string title = text_of(member(p, "title")), desc = text_of(member(p, "description"));
        std::vector<Json> row = {url};
        if (groups) row.push_back(group_of(p));
        row.insert(row.end(),
                   {title, static_cast<std::int64_t>(code_points(title)), desc,
                    static_cast<std::int64_t>(code_points(desc)), text_of(member(p, "h1")),
                    text_of(member(p, "canonical")), indexable(p), to_int(member(p, "depth")),
                    to_int(member(p, "inlinks")), text_of(member(p, "in_sitemap")),
                    to_int(member(p, "size")), to_int(member(p, "ms"))});
        // The optional values are pushed under the same conditions, and in the same order, as
        // their titles; otherwise every later cell would shift under a wrong heading.
        if (clicks) row.push_back(to_int(member(p, "clicks")));
        if (flags) {
          row.push_back(static_cast<std::int64_t>(all.must_fix(at_page)));
          row.push_back(static_cast<std::int64_t>(all.other_flags(at_page)));
        }
        for (std::size_t c = 0; c < row.size(); ++c) {
          // Blank values are not stored, so an empty cell takes no room; c + 1 turns the index
          // into a column number.
          Value v = cell_of(row[c]);
          if (v.kind() != Value::Kind::blank) ws.set(r, static_cast<int>(c + 1), v);
        }
      },
      [&](std::uint32_t at_page) { return row_of[at_page] != 0; });
  // Links in row order: past Excel's limit the later rows keep plain text.
  for (std::int64_t r = 2; r < 2 + static_cast<std::int64_t>(shown); ++r) {
    // The address is read back from the cell, since the page entries are gone by now and came in
    // address order, not row order.
    ws.link(r, 1, std::string(ws.value_at(r, 1).text()), looks.link);
  }
  // Taken before the note is written, so the filter and the colour rules end at the last page.
  // With 3 pages the data fills rows 2 to 4 and the note goes to row 6.
  std::int64_t last = ws.last_row();
  if (last > 1) {
    ws.autofilter({1, 1, last, static_cast<std::int64_t>(titles.size())});
    std::string letter = workbook::column_letters(indexable_col);
    // The $ fixes the column while row 2 stays relative, so Excel tests each row's own cell.
    // Comparing two letters catches both "No: noindex" and "No: canonicalized".
    workbook::Rule no{.kind = workbook::Rule::Kind::formula,
                      .value = "LEFT($" + letter + "2,2)=\"No\""};
    no.style.fill = REVIEW_FILL;
    ws.rule({2, indexable_col, last, indexable_col}, no);
    if (flags) {
      workbook::Rule must{
          .kind = workbook::Rule::Kind::cell, .op = workbook::Rule::Op::greater, .value = "0"};
      must.style.fill = FAIL_FILL;
      ws.rule({2, must_fix_col, last, must_fix_col}, must);
    }
  }
  auto total = static_cast<std::int64_t>(pages.size());
  note(book, ws, last + 2, note_of(std::min(cap_rows, total), total, ws.links_cut()));
  return total;
}

// The search starts over from the front after each removal, so a scheme is dropped wherever it
// stands, even one that the removal itself put together. Anything but a string gives the empty
// text.
std::string site_text(const Json& site) {
  std::string s = site.is_string() ? site.get<std::string>() : "";
  for (std::string_view drop : {"https://", "http://"}) {
    for (auto at = s.find(drop); at != std::string::npos; at = s.find(drop))
      s.erase(at, drop.size());
  }
  return strip_chars(s, "/");
}

std::string fname(std::string_view site) {
  return file_name_part(site);
}

Json HtmlResult::to_json() const {
  return Json{{"file", file.string()}, {"html_pages", html_pages}, {"site", site}};
}

// Findings are left out of the record and streamed one by one afterwards, so they only pass
// through to be counted. The order matters: record fills marks, take consumes them along with the
// page entries, the findings are counted, and only then is the sheet written.
HtmlResult build_html(const fs::path& run, const std::string& out, const std::string& name) {
  pack::PageMarks marks;
  Json d = pack::record(run, {.findings = false, .page_columns = false}, marks);
  PageTable pages = PageTable::take(d, std::move(marks), run);
  bool any = false;
  pack::each_finding(d, run, false, [&](const pack::FindingRow& f) {
    if (f.url.is_null())
      throw Error("A finding has no address, so the flag counts cannot be made.");
    // Set before the lookup, so a finding on an address outside the page table still brings in the
    // flag columns, though it is counted for no page.
    any = true;
    std::uint32_t page = pages.find(text_of(f.url));
    // Only "fail" counts as Must Fix; every other severity goes to the Review column.
    if (page != PageTable::npos) pages.count_flag(page, f.severity == "fail");
  });
  HtmlResult r;
  // Still there after take, which empties only the record's "pages".
  r.site = site_text(member(d, "site"));
  fs::path folder = out.empty() ? fs::path(paths::downloads_dir()) : fs::path(out);
  fs::create_directories(folder);
  // A given name is used as it stands, with no extension added.
  r.file = folder / (name.empty() ? "HTML Pages - " + fname(r.site) + ".xlsx" : name);
  Book book;
  r.html_pages = html_sheet(book, pages, std::nullopt, any);
  book.save(r.file);
  return r;
}

}  // namespace zelto::xlsx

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
#include "core/text.h"
#include "folders/paths/zelto_paths.h"
#include "outputs/pack/zelto_pack.h"
#include "zelto_xlsx.h"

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

std::string without_trailing_slashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

bool html_200(const Json& p) {
  const Json& st = member(p, "status");
  std::string status = st.is_string()           ? st.get<std::string>()
                       : st.is_number_integer() ? dumps(st)
                                                : "";
  return status == "200" && text_of(member(p, "content_type")).find("html") != std::string::npos;
}

// The page's group name (the pack's "group"; "template" from other callers).
std::string group_of(const Json& p) {
  std::string g = text_of(member(p, "group"));
  return g.empty() ? text_of(member(p, "template")) : g;
}

std::int64_t sort_number(const Json& v) {
  Json n = to_int(v);
  if (n.is_null()) return 0;
  if (n.is_number_integer()) return n.get<std::int64_t>();
  throw Error("A page's clicks or inlinks, " + dumps(v) +
              ", is not a number, so the pages cannot be ordered.");
}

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

Json to_int(const Json& v) {
  if (v.is_number_integer()) return v;
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (std::isnan(d)) return v;
    if (std::isinf(d)) throw Error("An infinite number cannot be written as a whole number.");
    return static_cast<std::int64_t>(std::trunc(d));
  }
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  if (v.is_string()) {
    std::string t = strip(v.get<std::string>());
    std::string_view s = t;
    std::size_t at = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    bool digits = s.size() > at &&
                  std::all_of(s.begin() + at, s.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
      try {
        return std::stoll(t);
      } catch (const std::exception&) {
      }
    }
    if (v.get_ref<const std::string&>().empty()) return nullptr;
    return v;
  }
  if (v.is_null()) return nullptr;
  return v;
}

std::string indexable(const Json& p) {
  if (ascii_lower(text_of(member(p, "robots"))).find("noindex") != std::string::npos)
    return "No: noindex";
  std::string canonical = text_of(member(p, "canonical"));
  if (canonical.empty()) return "Yes";
  return without_trailing_slashes(canonical) != without_trailing_slashes(text_of(member(p, "url")))
             ? "No: canonicalized"
             : "Yes";
}

std::int64_t html_sheet(Book& book, Json& d, const FlagCounts& counts,
                        std::optional<std::size_t> at, bool flagged) {
  const Looks looks(book);
  static Json none = Json::array();
  Json& all = d.is_object() && d.contains("pages") && d["pages"].is_array() ? d["pages"] : none;
  std::vector<const Json*> pages;
  for (const auto& p : all) {
    if (html_200(p)) pages.push_back(&p);
  }
  bool groups =
      std::any_of(pages.begin(), pages.end(), [](const Json* p) { return !group_of(*p).empty(); });
  bool clicks = std::any_of(pages.begin(), pages.end(),
                            [](const Json* p) { return !member(*p, "clicks").is_null(); });
  bool flags = flagged;

  Sheet& ws = at ? book.insert_sheet(*at, std::string(TAB)) : book.add_sheet(std::string(TAB));
  ws.tab_color(TAB_COLOR);
  std::vector<Column> cols = {{"URL", 70}};
  if (groups) cols.push_back({"Page Group", 22});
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
  int indexable_col = 0, must_fix_col = 0;
  for (const auto& c : cols) {
    titles.emplace_back(c.title);
    widths.push_back(c.width);
    if (c.title == "Indexable") indexable_col = static_cast<int>(titles.size());
    if (c.title == "Must Fix Flags") must_fix_col = static_cast<int>(titles.size());
  }
  header(book, ws, titles, widths);

  std::vector<std::pair<std::pair<std::int64_t, std::int64_t>, const Json*>> keyed;
  for (const Json* p : pages) {
    keyed.push_back({{-sort_number(member(*p, "clicks")), -sort_number(member(*p, "inlinks"))}, p});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return text_of(member(*a.second, "url")) < text_of(member(*b.second, "url"));
  });
  std::int64_t cap_rows = std::max<std::int64_t>(0, html_cap());
  auto shown = static_cast<std::size_t>(std::min<std::int64_t>(cap_rows, std::ssize(keyed)));
  // The sheet's room at once: at 100,000 pages its text is tens of megabytes.
  std::size_t text_bytes = 0;
  for (std::size_t i = 0; i < shown; ++i) {
    const Json& p = *keyed[i].second;
    for (const char* k : {"url", "title", "description", "h1", "canonical", "in_sitemap"}) {
      const Json& v = member(p, k);
      if (v.is_string()) text_bytes += v.get_ref<const std::string&>().size();
    }
    text_bytes += (groups ? group_of(p).size() : 0) + std::string_view("No: canonicalized").size();
  }
  ws.reserve(static_cast<std::int64_t>(shown), text_bytes);
  // Each shown page's row by its place in the page list: the rows are
  // written in the order the pages are held and each page is let go once
  // written, so the pages' memory goes back as the sheet's grows.
  std::vector<std::int64_t> row_of(all.size(), 0);
  for (std::size_t i = 0; i < shown; ++i) {
    row_of[static_cast<std::size_t>(keyed[i].second - &all[0])] = static_cast<std::int64_t>(i) + 2;
  }
  keyed = {};
  for (std::size_t at_page = 0; at_page < all.size(); ++at_page) {
    Json& p = all[at_page];
    std::int64_t r = row_of[at_page];
    if (r == 0) {
      p = Json();
      continue;
    }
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
    if (clicks) row.push_back(to_int(member(p, "clicks")));
    if (flags) {
      auto it = counts.find(&p);
      row.push_back(it == counts.end() ? 0 : it->second.first);
      row.push_back(it == counts.end() ? 0 : it->second.second);
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      Value v = cell_of(row[c]);
      if (v.kind() != Value::Kind::blank) ws.set(r, static_cast<int>(c + 1), v);
    }
    p = Json();
    if (at_page % 16384 == 16383) ::malloc_trim(0);
  }
  // Links in row order: past Excel's limit the later rows keep plain text.
  for (std::int64_t r = 2; r < 2 + static_cast<std::int64_t>(shown); ++r) {
    ws.link(r, 1, std::string(ws.value_at(r, 1).text()), looks.link);
  }
  std::int64_t last = ws.last_row();
  if (last > 1) {
    ws.autofilter({1, 1, last, static_cast<std::int64_t>(titles.size())});
    std::string letter = workbook::column_letters(indexable_col);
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

std::string site_text(const Json& site) {
  std::string s = site.is_string() ? site.get<std::string>() : "";
  for (std::string_view drop : {"https://", "http://"}) {
    for (auto at = s.find(drop); at != std::string::npos; at = s.find(drop))
      s.erase(at, drop.size());
  }
  return strip_chars(s, "/");
}

std::string fname(std::string_view site) {
  std::string s = site.empty() ? "crawl" : std::string(site);
  std::string out;
  bool in_run = false;
  for (char c : s) {
    bool bad = std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    if (bad) {
      if (!in_run) out += ' ';
      in_run = true;
    } else {
      out += c;
      in_run = false;
    }
  }
  out = strip(collapse_whitespace(out));
  return out.empty() ? "crawl" : out;
}

Json HtmlResult::to_json() const {
  return Json{{"file", file.string()}, {"html_pages", html_pages}, {"site", site}};
}

HtmlResult build_html(const fs::path& run, const std::string& out, const std::string& name) {
  Json d = pack::record(run, {.findings = false});
  std::unordered_map<std::string_view, const Json*> by_url;
  for (const auto& p : member(d, "pages")) {
    const Json& url = member(p, "url");
    if (url.is_string()) by_url[url.get_ref<const std::string&>()] = &p;
  }
  FlagCounts counts;
  bool any = false;
  pack::each_finding(d, run, false, [&](const pack::FindingRow& f) {
    if (f.url.is_null())
      throw Error("A finding has no address, so the flag counts cannot be made.");
    any = true;
    auto page = by_url.find(text_of(f.url));
    if (page == by_url.end()) return;
    auto& pair = counts[page->second];
    (f.severity == "fail" ? pair.first : pair.second) += 1;
  });
  by_url = {};
  HtmlResult r;
  r.site = site_text(member(d, "site"));
  fs::path folder = out.empty() ? fs::path(paths::downloads_dir()) : fs::path(out);
  fs::create_directories(folder);
  r.file = folder / (name.empty() ? "HTML Pages - " + fname(r.site) + ".xlsx" : name);
  Book book;
  r.html_pages = html_sheet(book, d, counts, std::nullopt, any);
  book.save(r.file);
  return r;
}

}  // namespace zelto::xlsx

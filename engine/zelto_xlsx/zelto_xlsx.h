// The workbooks of a crawl run, written with libxlsxwriter. Built so far:
// the HTML Pages workbook (build_html: one tab, every HTML page that
// answered 200, most clicked then most linked first) with its file-name
// rule; the All flags workbook and the Drive send answer that they are
// not available yet.
//
// Every crawled text is written as a string cell, never a formula, even
// when it begins with "=", "+", "-" or "@". Excel's limits are kept: a
// cell holds at most 32,767 characters (longer texts end in "…"), links
// stop after 65,530 on a sheet and URLs over 2,079 characters are plain
// text. A workbook is saved under a temporary name and renamed, so a
// reader never finds half a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::xlsx {

// Severity word -> label, fill, font colour, rank; unknown words read as "review".
struct TypeEntry {
  std::string_view word, label, fill, font;
  int rank;
};
inline constexpr TypeEntry TYPES[] = {{"fail", "Must Fix", "F8D7DA", "9B1C1F", 0},
                                      {"review", "Worth a look", "FFF1CC", "8A5A00", 1},
                                      {"advisory", "Advisory", "DCEBFF", "1D4F91", 2},
                                      {"optional", "Optional", "EEEEEE", "555555", 3}};
const TypeEntry& type_of(std::string_view severity);

inline constexpr std::uint32_t HEAD_FILL = 0x2B2350;
inline constexpr std::uint32_t HEAD_FONT = 0xFFFFFF;
inline constexpr std::uint32_t LINK_FONT = 0x1A56DB;

// The row caps from ZELTO_XLSX_CAP (1000) and ZELTO_XLSX_HTML_CAP
// (200000). Throws zelto::Error naming the variable when it is set to
// anything but a whole number.
std::int64_t cap();
std::int64_t html_cap();

// Excel's own limits.
inline constexpr std::size_t MAX_CELL_CHARS = 32767;
inline constexpr std::size_t MAX_URL_CHARS = 2079;
inline constexpr std::size_t MAX_LINKS = 65530;

// _int: an integer unchanged; a real cut toward zero, a boolean 0 or 1, a
// text holding a signed decimal integer (blanks around allowed) that
// integer; null for null or the empty text; anything else unchanged.
Json to_int(const Json& v);

// The indexability word of a page entry: "No: noindex", "No: canonicalized" or "Yes".
std::string indexable(const Json& page);

// The site text of a run pack's "site" and the file-name rule.
std::string site_text(const Json& site);
std::string fname(std::string_view site);

struct HtmlResult {
  std::filesystem::path file;
  std::int64_t html_pages = 0;
  std::string site;
  Json to_json() const;
};

// Writes the HTML Pages workbook of run into out (else the downloads
// folder) under name (else "HTML Pages - " + fname(site) + ".xlsx").
HtmlResult build_html(const std::filesystem::path& run, const std::string& out = "",
                      const std::string& name = "");

}  // namespace zelto::xlsx

// The workbooks of a crawl run, on the shared workbook model: the All
// flags workbook (build: Summary, Tickets, By Page Group, HTML Pages,
// Rendering and AI Visibility, All flags and one sheet per flagged check;
// brief keeps the five overview tabs), the HTML Pages workbook
// (build_html), their file-name rule, and the Drive send.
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
#include <set>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::xlsx {

// Severity word -> label, fill, font colour, rank; unknown words read as
// "review". Every flag that is not Must Fix is "Review", as the window and
// the PDF report call it; the rank still orders them.
struct TypeEntry {
  std::string_view word, label, fill, font;
  int rank;
};
inline constexpr TypeEntry TYPES[] = {{"fail", "Must Fix", "F8D7DA", "9B1C1F", 0},
                                      {"review", "Review", "FFF1CC", "8A5A00", 1},
                                      {"advisory", "Review", "FFF1CC", "8A5A00", 2},
                                      {"optional", "Review", "FFF1CC", "8A5A00", 3}};
const TypeEntry& type_of(std::string_view severity);
// A check of the AI reader's guesses: its flags are counted apart from the
// crawl's Must Fix and Review checks, as the window's All Flags and the
// Overview hold them, so the Summary types it apart too.
inline constexpr TypeEntry GUESS_TYPE = {"guess", "AI Review, Unverified", "EDE9FE", "5B3FA8", 4};

inline constexpr std::uint32_t HEAD_FILL = 0x2B2350;
inline constexpr std::uint32_t HEAD_FONT = 0xFFFFFF;
inline constexpr std::uint32_t LINK_FONT = 0x1A56DB;

inline constexpr std::string_view AIVIS = "Rendering and AI Visibility";

// The category of a check entry, the one the client report files it under:
// the check library's (folders/check_library/categories.h).
std::string category(const Json& check);

// The tab name of a check: id and title without [ ] : * ? / \, at most 31
// characters, not yet in used (lower case); its lower case joins used.
std::string sheet_name(std::string_view check_id, std::string_view title,
                       std::set<std::string>& used);

// The row caps from ZELTO_XLSX_CAP (1000) and ZELTO_XLSX_HTML_CAP
// (200000). Throws zelto::Error naming the variable when it is set to
// anything but a whole number.
std::int64_t cap();
std::int64_t html_cap();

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

// The All flags workbook of run. out: the folder (else the downloads
// folder); pack: a folder of ticket copies beside the workbook; name: the
// file name (else "All flags - " + fname(site) + " - " + today + ".xlsx");
// brief: the five overview tabs only. Gives the result record: "file",
// "flags", "rows", "html_pages", "compared_with", "site", "links".
struct BuildOptions {
  std::string out, pack, name;
  bool brief = false;
};
Json build(const std::filesystem::path& run, const BuildOptions& options = {});

// Sends the All flags workbook of run to the Google Drive of email (else
// the stored default account) as a Google Sheet in "Zelto exports".
Json send_drive(const std::filesystem::path& run, const std::string& email = "");

}  // namespace zelto::xlsx

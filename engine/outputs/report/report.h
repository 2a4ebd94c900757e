// The client audit report: one crawl run folder turned into one white-label
// HTML document (cover, summary, rendering and AI visibility, flags to fix
// first, all flags, changes, how the crawl was made), printed to PDF by a
// headless Chromium through the browser child, or written as HTML.
//
//   Built b = build("/runs/shop.test-2025-03-03", Json{{"agency", "A&B"}});
//   int pages = to_pdf(b.doc, "/tmp/audit.pdf", "Letter", footer_text(b.summary));
//
// Every text from the run or the report spec enters the document through
// the escaping writer of html.h; only fixed texts, counts, the checked
// accent colour and the logo's data URI go in as they are.
// The command line is `bridge -m zelto_report RUN [--spec JSON] [--out DIR] [--html]`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::report {

// ---- Tables ------------------------------------------------------------

inline constexpr std::string_view DEFAULT_COLOR = "#2F6FEB";

struct NamePair {
  std::string_view key, value;
};
// Families of checks that flag one and the same problem.
inline const std::vector<std::vector<std::string_view>> SAME = {{"IN-080", "IN-088"},
                                                                {"LI-021", "XM-007"},
                                                                {"IN-036", "IN-095", "IN-097"},
                                                                {"IN-038", "TE-017B"},
                                                                {"HR-015", "HR-036"}};
// Groups whose checks do not count in a category's check column.
inline constexpr std::string_view OUTSIDE_GROUPS[] = {"logs", "connected", "services", "history"};

// A check record's report category and the order of the categories: the
// check library's (folders/check_library/categories.h), as the workbooks file them.

// ---- Value formatting ----------------------------------------------------

// The text form of a value (Python's str): "True", "None", "1.5", "12".
std::string text_form(const Json& v);
// HTML escaping of a value; null gives "".
std::string E(const Json& v);
std::string E(std::string_view s);
inline std::string E(const std::string& s) {
  return E(std::string_view(s));
}
inline std::string E(const char* s) {
  return E(std::string_view(s));
}
// A count with "," every three digits; texts unchanged; others in text form.
std::string fmt(const Json& v);
// A whole share: "" for a zero whole, "<1%", ">99%", "37%".
std::string pct(double a, double b);
// A long path cut to most - 26 characters, "…" and its last 24.
std::string short_path(std::string_view p, std::size_t most = 90);
// Up to n example URLs, distinct addresses without a query first.
std::vector<std::string> examples(const std::vector<std::string>& urls, std::size_t n);
std::vector<std::string_view> examples(const std::vector<std::string_view>& urls, std::size_t n);
// A logo file as a data URI, or "" for anything unusable.
std::string logo_uri(const Json& path);
inline constexpr std::uintmax_t MAX_LOGO_BYTES = 3'000'000;
// A URL without its scheme and host; "/" when nothing is left.
std::string path_of(std::string_view url);
// Truthiness as the report reads optional values: null, false, 0, "" and empties are empty.
bool is_set(const Json* v);
// A bar of v out of `of`, drawn by the stylesheet.
std::string bar(double v, double of, std::string_view cls = "");

// ---- The AI visibility summary ---------------------------------------------

// The summary of a run pack (a test hands its own; without one the report
// makes it with the AI visibility summary module).
using SummaryProvider = std::function<std::optional<Json>(const Json& pack)>;
// The "Rendering and AI Visibility" section from a summary: "" without
// one, and without the blocks the summary has no data for.
std::string aivis_section(const std::optional<Json>& summary);
// What the section leaves out for want of data, one phrase each, for the
// crawl's description ("Not measured").
std::vector<std::string> aivis_unmeasured(const std::optional<Json>& summary);
// Robots and served words of a crawler record.
std::string robots_word(const Json& crawler);
std::string served_word(const Json& crawler);

// ---- The document ----------------------------------------------------------

struct Summary {
  std::string host;
  Json issues = 0;  // null for a crawl whose checks did not run: none were counted
  std::string agency;
  std::string color;
  Json to_json() const;
};

struct Built {
  std::string doc;
  Summary summary;
};

// What build reads besides the run: the date and the AI summary.
struct BuildContext {
  std::string today;  // "March 5, 2025"; empty: today in this computer's time zone
  SummaryProvider summary;
};

// The report of a run folder.
Built build(const std::filesystem::path& run, const Json& spec, const BuildContext& ctx = {});
// The report of a run pack record (what build reads the run into).
Built build_from_pack(const Json& d, const Json& spec, const BuildContext& ctx = {});

// Today in this computer's zone, as the exports date themselves, as the cover writes it
// ("March 5, 2025") and as the file name stamps it ("2025-03-05").
std::string today_text();
std::string date_stamp();
// The report's file name: "SEO audit ", the host as a file name may hold it
// (core file_name_part: "127.0.0.1:45939" gives "127.0.0.1 45939"), a blank,
// the date stamp and ".pdf" or ".html".
std::string file_name(std::string_view host, bool html);

// ---- Printing --------------------------------------------------------------

// The footer text of every PDF page.
std::string footer_text(const Summary& s);
// "Letter" unless the spec's paper is exactly "A4".
std::string paper_of(const Json& spec);
// The page count of a PDF's bytes (/Type /Page objects, page-tree nodes left out).
int count_pages(std::string_view pdf);

// Limits of the printing steps, in seconds.
struct PrintLimits {
  double launch_s = 60;
  double load_s = 60;
  double print_s = 120;
};

// A browser that could not be started: the command's message.
class LaunchError : public Error {
 public:
  using Error::Error;
};

// Prints doc to path (written under a temporary name and renamed) and
// returns its page count. Only the document itself is loaded: every
// request the page makes is aborted.
int to_pdf(const std::string& doc, const std::filesystem::path& path, const std::string& paper,
           const std::string& footer, const PrintLimits& limits = {});

}  // namespace zelto::report

// The pack's README: who it is for, then each part that went in, with the
// names and counts its maker answered.
#include "core/numbers.h"
#include "core/text.h"
#include "parts.h"

namespace zelto::client_pack {

namespace {

// A missing key or a value that is not text reads as "", so the README is still written.
std::string text_of(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

// A missing key or a value that is not an integer counts as 0.
std::int64_t count_of(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

// Only exactly 1 takes the singular; 0 reads "0 flags".
std::string counted(std::int64_t n, std::string_view one, std::string_view many) {
  return format_thousands(n) + " " + std::string(n == 1 ? one : many);
}

std::string pdf_text(const Json& m) {
  return text_of(m, "name") +
         "\n  The branded report: the summary, the flags by category, the top checks with "
         "example URLs and the crawl's settings (" +
         counted(count_of(m, "pages"), "page", "pages") + ").\n";
}

// `tickets` tells whether the ticket files are in this pack; it must agree with what make_workbook
// was given, or the README would describe links that lead elsewhere.
std::string workbook_text(const Json& m, bool tickets) {
  bool detail = m.value("detail", true);
  std::string s = text_of(m, "name") + "\n  The All Flags workbook, " +
                  counted(count_of(m, "flags"), "flag", "flags") +
                  ": the Summary, the tickets in the order to fix them, each flag by page group";
  // Both endings finish the sentence begun above, so each brings its own punctuation and full
  // stop.
  s += detail ? ", then a sheet per check with its 1,000 most clicked URLs."
              : " (the brief workbook: no sheet per check).";
  if (tickets) {
    s += "\n  Its Details and All URLs links open the ticket files in " +
         std::string(TICKETS_FOLDER) + "/.";
  }
  return s + "\n";
}

// The URL count adds up the tickets' lists, so a URL in two tickets counts twice: lists of 3 and 5
// give 8.
std::string tickets_text(const Json& m) {
  return std::string(TICKETS_FOLDER) + "/\n  " +
         counted(count_of(m, "tickets"), "ticket", "tickets") +
         ", one per check and page group: NAME.md is the ticket (the rule, the evidence, done "
         "when, how to check) and NAME.urls.txt all its URLs, " +
         counted(count_of(m, "urls"), "URL", "URLs") + " in all.\n";
}

std::string imports_text(const Json& m) {
  std::string s = std::string(IMPORTS_FOLDER) +
                  "/\n  The same tickets as CSV files for Jira's and Linear's own import:";
  // The names come from the export's own answer, so the list follows whatever it wrote; an entry
  // that is not text is passed over.
  for (const Json& f : m.value("files", Json::array())) {
    if (f.is_string()) s += "\n    " + f.get<std::string>();
  }
  return s + "\n";
}

// Flags are rows, not distinct URLs: one URL flagged by three checks adds 3 to the flags and a row
// to each of three files.
std::string urls_text(const Json& m) {
  return std::string(URLS_FOLDER) + "/\n  Every flagged URL, " +
         counted(count_of(m, "flags"), "flag", "flags") + " in " +
         counted(count_of(m, "files"), "file", "files") +
         ", one CSV file per check (its ID and title) with the columns check_id, type, url and "
         "evidence.\n";
}

}  // namespace

// Sections follow the order of PARTS, each ended by a blank line.
std::string readme_text(const ReadmeFacts& f) {
  std::string s = "SEO audit of " + f.site + ", made on " + f.day + ".\n";
  // An empty client, author or note drops its whole line instead of leaving a label with nothing
  // after it.
  if (!f.client.empty()) s += "Prepared for " + f.client + ".\n";
  if (!f.by.empty()) s += "Prepared by " + f.by + ".\n";
  if (!f.notes.empty()) s += "\n" + f.notes + "\n";
  s += "\nWhat this ZIP file holds:\n\n";
  const Json& m = f.made;
  // Needed twice: for the ticket section and for the workbook's sentence about its links.
  const bool tickets = m.contains("tickets");
  // make_parts sets a key only for a chosen part, so a key's presence decides its section. The
  // test must come before m[...], because reading an absent key of a const Json is undefined.
  if (m.contains("pdf")) s += pdf_text(m["pdf"]) + "\n";
  if (m.contains("xlsx")) s += workbook_text(m["xlsx"], tickets) + "\n";
  if (tickets) s += tickets_text(m["tickets"]) + "\n";
  if (m.contains("imports")) s += imports_text(m["imports"]) + "\n";
  if (m.contains("urls")) s += urls_text(m["urls"]) + "\n";
  // The README names itself without a condition, as every pack holds one.
  s += std::string(README) + "\n  This file.\n";
  return s;
}

}  // namespace zelto::client_pack

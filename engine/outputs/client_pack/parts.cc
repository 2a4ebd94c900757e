// The parts of a pack, each made into the pack's folder by the output that
// owns it: the PDF by the report, the workbook by the All flags workbook,
// the ticket files as the ticket builder wrote them, the import files by
// the export module's Jira and Linear exports, and one CSV file of flagged
// URLs per check in the terminal command's columns.
#include <algorithm>
#include <map>
#include <sstream>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "crawl/templates/templates.h"
#include "folders/check_library/check_library.h"
#include "outputs/export/export.h"
#include "outputs/flags_workbook/flags_workbook.h"
#include "outputs/pack/pack.h"
#include "outputs/report/report.h"
#include "outputs/rows/rows.h"
#include "parts.h"

namespace zelto::client_pack {

namespace fs = std::filesystem;

namespace {

// The import destinations of the export module, in the README's order.
constexpr std::string_view IMPORT_DESTINATIONS[] = {"jira", "linear"};
// Characters a file name made of a check's title leaves out.
constexpr std::string_view NAME_BREAKERS = "/\\:*?\"<>|";
constexpr std::size_t TITLE_CHARS = 80;

std::string text_of(const Json& v) {
  return v.is_string() ? v.get<std::string>() : "";
}

// A check's file name: its id and title without characters that break file
// names on the systems a client opens the pack on.
std::string check_file(const std::string& id, const std::string& title) {
  std::string name = id + " " + first_code_points(title, TITLE_CHARS);
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || NAME_BREAKERS.find(c) != std::string_view::npos)
      c = ' ';
  }
  return strip(collapse_whitespace(name)) + ".csv";
}

void copy_ticket_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) {
    throw Error("The ticket file " + from.string() + " could not be copied (" + ec.message() +
                "); run the checks on this crawl again.");
  }
}

}  // namespace

Json run_tickets(const fs::path& run) {
  std::error_code ec;
  if (!fs::is_regular_file(run / "tickets" / "tickets.json", ec)) return Json::array();
  return xport::tickets_of(run);
}

Json make_pdf(const fs::path& run, const Json& spec, const fs::path& folder) {
  report::Built b = report::build(run, spec);
  std::string name = report::file_name(b.summary.host, false);
  int pages =
      report::to_pdf(b.doc, folder / name, report::paper_of(spec), report::footer_text(b.summary));
  return Json{{"name", name}, {"pages", pages}};
}

Json make_workbook(const fs::path& run, bool detail, bool tickets, const fs::path& folder) {
  Json r = xlsx::build(run, {.out = folder.string(),
                             .pack = tickets ? std::string(TICKETS_FOLDER) : "",
                             .brief = !detail});
  return Json{{"name", fs::path(text_of(r["file"])).filename().string()},
              {"flags", r["rows"]},
              {"detail", detail}};
}

Json copy_tickets(const fs::path& run, const Json& tickets, const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path from = run / "tickets";
  std::int64_t urls = 0;
  for (const Json& t : tickets) {
    std::string base = templates::ticket_base(text_of(t["key"]));
    copy_ticket_file(from / (base + ".md"), folder / (base + ".md"));
    copy_ticket_file(from / (base + ".urls.txt"), folder / (base + ".urls.txt"));
    urls += static_cast<std::int64_t>(t["url_list"].size());
  }
  return Json{{"tickets", tickets.size()}, {"urls", urls}};
}

Json make_imports(const fs::path& run, const fs::path& folder) {
  // Each export adds the same read-me when the crawl rendered no page: it
  // is one file, named once.
  std::vector<std::string> names;
  for (std::string_view dest : IMPORT_DESTINATIONS) {
    Json made = xport::export_run(run, dest, folder);
    for (const Json& f : made["files"]) {
      std::string name = text_of(f["name"]);
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return Json{{"files", names}};
}

Json make_flag_files(const fs::path& run, const fs::path& folder) {
  Json d = pack::record(run, {.evidence = false, .page_details = false, .findings = false});
  std::map<std::string, std::string> titles;
  for (const Json& c : d.value("checks", Json::array()))
    titles[text_of(c["check_id"])] = text_of(c["title"]);
  const library::Library& lib = library::shared();
  const rows::Cols& cols = rows::cols_of("findings");
  fs::create_directories(folder);
  std::string check;
  Json rows = Json::array();
  std::int64_t files = 0, flags = 0;
  auto flush = [&] {
    if (rows.empty()) return;
    std::ostringstream text;
    rows::csv(rows, cols, text);
    write_atomic(folder / check_file(check, titles[check]), text.str());
    ++files;
    flags += static_cast<std::int64_t>(rows.size());
    rows = Json::array();
  };
  pack::each_finding(d, run, true, [&](const pack::FindingRow& f) {
    std::string id = text_of(f.check_id);
    if (id != check) {
      flush();
      check = id;
    }
    if (lib.retired(id)) return;
    std::string sev = text_of(f.severity);
    auto word = rows::SEV.find(sev);
    rows.push_back(Json{{"check_id", id},
                        {"type", word == rows::SEV.end() ? sev : word->second},
                        {"url", f.url},
                        {"evidence", f.evidence}});
  });
  flush();
  return Json{{"files", files}, {"flags", flags}};
}

}  // namespace zelto::client_pack

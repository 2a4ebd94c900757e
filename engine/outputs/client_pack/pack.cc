// The pack of one run: its parts made into a hidden folder beside the ZIP
// file, the README written last, the ZIP moved to a free name; the hidden
// folder and the temporary file go whatever happens.
#include "core/errors.h"
#include "core/files.h"
#include "core/safe_name.h"
#include "folders/paths/paths.h"
#include "outputs/export/export.h"
#include "outputs/report/report.h"
#include "outputs/tickets/tickets.h"
#include "parts.h"

namespace zelto::client_pack {

namespace fs = std::filesystem;

namespace {

// What the pack's own request holds besides the report settings.
constexpr const char* PACK_KEYS[] = {"parts", "detail", "to"};

// Removes a path when it goes out of scope.
struct Gone {
  // An empty path means nothing to remove, which is how make() releases a file it has moved away.
  fs::path path;
  ~Gone() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor, which would
    // end the program if another error were already unwinding.
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

std::string text_of(const Json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

// Gives the folder the ZIP goes to, making it first when it does not exist.
fs::path folder_of(const Choice& c) {
  fs::path folder = c.to.empty() ? fs::path(paths::downloads_dir()) : fs::path(c.to);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // This test decides, not the result of create_directories: a folder that was already there
  // passes, while a file at that path or a failed creation is refused.
  if (!fs::is_directory(folder, ec)) {
    throw Error("The folder " + folder.string() +
                " cannot hold the client pack; choose another folder in Save To.");
  }
  return folder;
}

// The report gets the whole input minus the pack's own keys; erasing a key that is absent changes
// nothing.
Json report_spec(const Json& input) {
  Json spec = input;
  for (const char* k : PACK_KEYS) spec.erase(k);
  return spec;
}

// Every chosen part made into `inside`: part key -> its maker's answer.
Json make_parts(const fs::path& run, const Json& input, const Choice& c, const fs::path& inside) {
  Json tickets = Json::array();
  // Tickets are read before any part is made, so a crawl without them fails before the PDF and
  // workbook are built. The import files need them too, though make_imports reads the run itself
  // and the list here only proves there are some.
  if (c.has("tickets") || c.has("imports")) {
    tickets = run_tickets(run);
    if (tickets.empty()) throw Error(std::string(NO_TICKETS));
  }
  Json made = Json::object();
  if (c.has("pdf")) made["pdf"] = make_pdf(run, report_spec(input), inside);
  // The workbook is told whether the ticket files go in too, since its links may point into the
  // pack's folder only then.
  if (c.has("xlsx")) made["xlsx"] = make_workbook(run, c.detail, c.has("tickets"), inside);
  if (c.has("tickets")) made["tickets"] = copy_tickets(run, tickets, inside / TICKETS_FOLDER);
  if (c.has("imports")) made["imports"] = make_imports(run, inside / IMPORTS_FOLDER);
  if (c.has("urls")) made["urls"] = make_flag_files(run, inside / URLS_FOLDER);
  return made;
}

// Counts regular files at every depth and no folders: a PDF, two files in a subfolder and the
// README give 4.
std::int64_t files_below(const fs::path& folder) {
  std::int64_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

}  // namespace

// The space belongs to the code, so a pack without one does not start with a blank.
std::string pack_name(std::string_view code, std::string_view site, std::string_view day) {
  std::string name = code.empty() ? "" : std::string(code) + " ";
  return name + file_name_part(site) + " SEO audit " + std::string(day);
}

Json make(const fs::path& run, const Json& input, const fs::path& data) {
  Choice c = choice_of(input);
  fs::path folder = folder_of(c);
  std::string site = xport::site_of(run);
  // A site with a path would otherwise split the name into folders: "shop.com/uk" becomes
  // "shop.com-uk".
  for (char& ch : site) {
    if (ch == '/') ch = '-';
  }
  const std::string day = report::date_stamp();
  const std::string stem = pack_name(tickets::property_code(site, data), site, day);

  // The guard exists before the folder does, so an error in any later step still removes it.
  Gone staging{temp_name(folder / ("." + stem + ".parts"))};
  fs::create_directory(staging.path);
  const fs::path inside = staging.path / "in";
  fs::create_directory(inside);
  Json made = make_parts(run, input, c, inside);
  // Written after the parts because it quotes their answers, and before the count and the ZIP so
  // that both include it.
  write_atomic(inside / README, readme_text({.site = site,
                                             .client = text_of(input, "client"),
                                             .by = text_of(input, "by"),
                                             .notes = text_of(input, "notes"),
                                             .day = day,
                                             .made = made}));
  const std::int64_t members = files_below(inside);
  // It lies in the destination folder because the final move is a rename or a hard link, and
  // neither can cross file systems.
  Gone temporary{temp_name(folder / ("." + stem + ".zip"))};
  // The stem serves twice, as the folder inside the ZIP and as the file's base name. When the name
  // is taken only the file gains " (2)"; the folder inside keeps the plain stem.
  fs::path zip = write_zip(inside, stem, temporary.path, folder, stem);
  // When write_zip throws, this is not reached and the guard removes the unfinished file.
  temporary.path.clear();  // moved into place
  // "to" repeats the request, so it stays "" for the downloads folder, while "path" tells where
  // the ZIP really is.
  return Json{{"path", zip.string()}, {"name", zip.filename().string()},
              {"to", c.to},           {"parts", c.parts},
              {"members", members},   {"bytes", static_cast<std::int64_t>(fs::file_size(zip))}};
}

}  // namespace zelto::client_pack

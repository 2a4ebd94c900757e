// Exports of a crawl run to work tools: the sixteen destinations (issue
// trackers and task boards, spreadsheets and plain tables, a Markdown to-do
// list), the import files each one takes, the places on this computer an
// export can be saved in, and the deliveries to Google Drive (resumable
// uploads) and to the user's file-transfer server (SFTP on libssh2, FTP and
// explicit FTPS on libcurl).
//
//   Json r = xport::export_run("/runs/shop-2026-03-05", "asana", "/tmp/out");
//   xport::upload(r["files"], server);            // into <folder>/Zelto exports/
//   xport::drive_upload(r["files"], "me@x.test");  // into My Drive › Zelto exports
//
// Every failure meant for the user is a StopError holding one English
// sentence; the command line prints it alone and exits with status 1.
// Text cells written from crawled text never become spreadsheet formulas;
// the ticket builder's own Jira and Linear files are copied byte for byte.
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
#include "core/http.h"
#include "core/json.h"
#include "folders/check_library/check_library.h"

namespace zelto::xport {

namespace fs = std::filesystem;

// A failure the user acts on: the sentence alone.
class StopError : public Error {
 public:
  using Error::Error;
};

inline constexpr std::string_view FOLDER = "Zelto exports";
inline constexpr std::string_view OLD_FOLDER = "SEO Varnel exports";
inline constexpr std::string_view GDRIVE = "gdrive:";
inline constexpr std::string_view RENDER_NOTE =
    "Crawled without JavaScript rendering: Zelto read the HTML each server sent, like a search "
    "engine's first pass, and did not run JavaScript in Chrome. {n} checks that read the rendered "
    "HTML are Not run on this crawl. Enable JavaScript rendering in New crawl to see content that "
    "JavaScript adds.";
inline constexpr std::string_view TICKET_NOTE =
    "one task per Zelto ticket: the rule, the evidence, how many URLs, done when, how to check, "
    "the source";
inline constexpr std::string_view NO_TICKETS = "this crawl has no tickets yet";

// ---- Destinations ------------------------------------------------------------

// One ticket's cells, in the order of its destination's columns: texts and
// numbers.
using Row = std::vector<Json>;
using RowForm = Row (*)(const Json& ticket);

struct Dest {
  std::string id, name, group, what, doc;
  bool csv = true;
  std::string instead;
  std::string copy;               // file pattern of the ticket builder's files
  std::vector<std::string> cols;  // task rows: the header
  RowForm row = nullptr;          // task rows: one ticket's cells
  long limit = 0;                 // task rows: most rows a file; 0 is no split
  bool markdown_todos = false, tables = false, bom = false, flat = false;
  std::string note;
};

extern const std::vector<std::string> TASK;

// The sixteen destinations in table order, jira to looker.
const std::vector<Dest>& DEST();
// The destination of an id; null for one the table does not hold.
const Dest* dest_of(std::string_view id);
// The window's list: the seven display keys of each destination.
Json destinations();

Row task_row(const Json& t);
Row asana_row(const Json& t);
Row clickup_row(const Json& t);
Row monday_row(const Json& t);
Row azure_row(const Json& t);

// ---- Tickets for work tools ---------------------------------------------------

// The run's tickets.json without retired checks, each with "url_list" and
// a "kind" ("Fix" when stored empty).
Json tickets_of(const fs::path& run, const library::Library& lib = library::shared());
bool fix(const Json& t);
using TextForm = std::string (*)(std::string_view desc);
std::string plain(std::string_view desc);
std::string markdown(std::string_view desc);
std::string html(std::string_view desc);
std::string body(const Json& t, TextForm fmt = plain, std::size_t most = 50);

// ---- Files, names and notes ------------------------------------------------

// CSV with CR LF rows, minimal quoting, UTF-8 with a byte order mark when
// asked; text cells pass the formula guard.
void write(const fs::path& path, const std::vector<std::string>& header,
           const std::vector<Row>& rows, bool bom = false);
std::string cell_text(const Json& v);
// The run's site: its start address less scheme, path and a "www." prefix.
std::string site_of(const fs::path& run);
// Today in this computer's zone, "March 5, 2026".
std::string stamp();
std::string stamp_of(double unix_seconds);
// The rendering note of a pack record ("" when the crawl rendered pages).
std::string render_note_of(const Json& pack_record);
std::string render_note(const fs::path& run);
// Paths in natural order (jira-2.csv before jira-10.csv).
void natural_sort(std::vector<fs::path>& paths);
std::string todo_text(const Json& tickets);
// Copies a tracker file without the rows of retired checks; gives its
// number of data rows.
long ticket_csv(const fs::path& src, const fs::path& dst,
                const library::Library& lib = library::shared());

// The name of an export's file: "<site> - <content> for <label>[ <part>] -
// <day><ext>".
struct Naming {
  std::string site, day, label;
  std::string file(std::string_view content, std::string_view part, std::string_view ext) const;
};
// {"name", "path", "rows"} of a file written into `out`.
Json file_record(const fs::path& out, const std::string& name, long rows);

// ---- The export of a run -----------------------------------------------------

// {"dest", "name", "files": [{"name", "path", "rows"}], "rows", "doc",
// "note", "rendering"}.
Json export_run(const fs::path& run, std::string_view id, const fs::path& out);

// The Standard format: every table of the crawl as one CSV file each, written
// as the store gives its rows: {"folder", "files", "rows", "skipped"}.
Json standard_tables(const fs::path& run, const fs::path& out);

// ---- Export places ------------------------------------------------------------

// The downloads place first, then the cloud apps' sync folders found here.
Json places();
// One place a signed-in Google account; null store: read the sign-ins.
Json google_places(const Json* store = nullptr);
// Moves an old export folder beside path to path where nothing is there yet.
std::string moved(const fs::path& path);

// ---- The export server ------------------------------------------------------

// Tests a server setting and makes its folder: {"fingerprint"} for SFTP,
// {} for FTP and FTPS. Every failure is a StopError.
Json check(const Json& s);
// Sends each file record's "path" as its "name" into <folder>/Zelto exports
// (and on into its folder `sub`, made when missing) and adds its "remote"
// address text. Gives the records.
Json upload(Json files, const Json& s, const std::string& sub = "");
// "sftp", "ftps" or "ftp"; the port of a setting (22 or 21 when none).
long port_of(const Json& s);

// ---- Google Drive ---------------------------------------------------------------

// One Drive request: (answer, header fields).
struct DriveAnswer {
  Json answer;
  http::Headers headers;
};
// A body: none, a JSON map, or a file streamed from its start.
struct DriveBody {
  std::optional<Json> json;
  std::optional<fs::path> file;
};
using DriveCall = std::function<DriveAnswer(const std::string& method, const std::string& url,
                                            const std::string& token, const DriveBody& body,
                                            const http::Headers& headers)>;

// Pauses between tries; a test gives its own clock.
using Sleep = std::function<void(double seconds)>;

// The built-in requester: 3 tries, 2 s and 6 s apart after 429, 5xx and
// Drive's rate reasons; every failure a StopError with drive_said's words.
DriveAnswer drive_http(const std::string& email, const std::string& method, const std::string& url,
                       const std::string& token, const DriveBody& body,
                       const http::Headers& headers, const Sleep& sleep = {});
// Drive's query literal: backslashes doubled, quotes escaped, in quotes.
std::string q(std::string_view s);

// Delivers file or folder records into the account's "Zelto exports":
// [{"name", "url", "remote"[, "folder": true]}].
Json drive_upload(const Json& sends, const std::string& email,
                  const std::optional<std::string>& token = std::nullopt,
                  const DriveCall& call = {});

// ---- The engine host's words ------------------------------------------------

// "export --list" and "export RUN DEST [--to=T]", "drives get|put",
// "tracker status|connect|forget server": one JSON answer.
std::string host_request(const std::vector<std::string>& words, const std::string& input);

}  // namespace zelto::xport

// The command line: bridge -m zelto_export RUN DEST [--out DIR] | --list.
extern "C" int zelto_main(int argc, char** argv);

// The client pack: what a user hands over from one stored crawl, in one ZIP
// file "<code> <site> SEO audit YYYY-MM-DD.zip" holding a folder of that
// name with, as chosen, the branded PDF report, the All flags workbook
// (detailed or brief, its ticket links pointing into the pack), every
// ticket as a Markdown file with all its URLs, the Jira and Linear import
// files, every flagged URL as one CSV file per check, and a README that
// says what it holds.
//
//   Json input = {{"parts", {"pdf", "tickets"}}, {"client", "Shop"}, {"to", ""}};
//   Json made = client_pack::make("/runs/shop-2026-03-05", input, "/data");
//   // made: {"path", "name", "to", "parts", "members", "bytes"}
//
// Each part is made into a hidden folder beside the ZIP file, the ZIP is
// written under a hidden temporary name and then moved to the first free
// name ("… (2).zip" and on): a pack never replaces a file. The folder and
// the temporary file go whatever happens.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace zelto::client_pack {

// The parts a pack may hold, in the order the README lists them.
struct PartName {
  std::string_view key, title;
};
inline constexpr PartName PARTS[] = {
    {"pdf", "Branded Report (PDF)"},
    {"xlsx", "All Flags Workbook (Excel)"},
    {"tickets", "Tickets"},
    {"imports", "Jira and Linear Import Files"},
    {"urls", "Every Flagged URL (CSV)"},
};

// The folders inside the pack's own folder.
inline constexpr std::string_view TICKETS_FOLDER = "Tickets";
inline constexpr std::string_view IMPORTS_FOLDER = "Import files";
inline constexpr std::string_view URLS_FOLDER = "Flagged URLs";
inline constexpr std::string_view README = "README.txt";
inline constexpr std::string_view NO_TICKETS =
    "This crawl has no tickets yet: Run the Checks writes them.";

// What the request asks for: the parts (a list of part keys, or a map of
// part key to true or false), the workbook's detail and where the ZIP goes.
struct Choice {
  std::vector<std::string> parts;  // in PARTS order
  bool detail = true;              // a sheet per check in the workbook
  std::string to;                  // "" for the downloads folder, else a full folder path
  bool has(std::string_view key) const;
};
// Reads the request's input; an input that names no part, an unknown part
// or a "to" that is not a full folder path is refused with a sentence.
Choice choice_of(const Json& input);

// The pack's name without ".zip": the property code and a space when one
// is set, the site as a file name may hold it (core file_name_part), " SEO
// audit " and the day.
std::string pack_name(std::string_view code, std::string_view site, std::string_view day);

// The first name in folder that holds no file yet: "<stem>.zip", then
// "<stem> (2).zip" and on.
std::filesystem::path free_name(const std::filesystem::path& folder, std::string_view stem);

// Writes every regular file below `from` into a new ZIP file at `temporary`
// (below the folder `top` inside it), then moves it to the first free name
// for `stem` in `folder`, never over a file. Gives the path it ended at.
std::filesystem::path write_zip(const std::filesystem::path& from, const std::string& top,
                                const std::filesystem::path& temporary,
                                const std::filesystem::path& folder, std::string_view stem);

// The pack of a run folder, the report settings and the parts in `input`;
// `data` is the engine's data folder (the property codes). The answer:
// {"path", "name", "to", "parts", "members", "bytes"}.
Json make(const std::filesystem::path& run, const Json& input, const std::filesystem::path& data);

}  // namespace zelto::client_pack

extern "C" {
// The engine host's "report pack RUN" with the request's input: the answer's
// JSON with *status 0, else a sentence with *status 1 (a failure) or 3 (not
// available yet). The caller frees the text.
using ZeltoClientPackFn = char* (*)(const char* run, const char* input, const char* data,
                                    int* status);
char* zelto_client_pack_request(const char* run, const char* input, const char* data, int* status);
}

// Running the workbook command through the engine host and reading the
// saved workbooks back with Debian's python3-openpyxl and LibreOffice.
#pragma once

#include <filesystem>
#include <string>

#include "core/json.h"

namespace zelto::xlsx::testing {

std::string quote(const std::string& s);

struct Ran {
  int status = -1;
  std::string out, err;
};

// A shell command; its error stream goes to err_file and is read back.
Ran run_cmd(const std::string& cmd, const std::filesystem::path& err_file);

// `bridge -m zelto_xlsx ARGS` with the caps unset, env added, and the
// downloads folder dir/dl.
Ran xlsx(const std::string& args, const std::filesystem::path& dir, const std::string& env = "");

// openpyxl's view of every sheet: {"sheets": [names], "tabs": {name: {"rows",
// "types", "links" (cell -> target, or "#" + location), "fonts" (cell ->
// [bold, italic, underline, colour]), "fills" (cell -> colour), "formats"
// (cell -> number format), "freeze", "filter", "rules", "tab"}},
// "formulas": the number of <f> elements in the sheet parts}.
Json read_back(const std::filesystem::path& file);

// LibreOffice writes one CSV per sheet into dir/csv, as "<file stem>-<sheet>.csv";
// false, with its words in why, when it cannot load the workbook.
bool libreoffice_csv(const std::filesystem::path& file, const std::filesystem::path& dir,
                     std::string& why);

// LibreOffice writes one CSV per sheet; true when each equals openpyxl's
// values, else the difference in why.
bool libreoffice_agrees(const std::filesystem::path& file, const std::filesystem::path& dir,
                        std::string& why);

}  // namespace zelto::xlsx::testing

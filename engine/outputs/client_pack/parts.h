// The makers of a pack's parts, each writing into the folder it is given
// and answering what it made for the README.
#pragma once

#include <filesystem>

#include "client_pack.h"
#include "core/json.h"

namespace zelto::client_pack {

// The run's tickets as the export module reads them (retired checks left
// out, each with its "url_list"); none when the checks wrote no tickets.
Json run_tickets(const std::filesystem::path& run);

// The branded report printed to PDF: {"name", "pages"}.
Json make_pdf(const std::filesystem::path& run, const Json& spec,
              const std::filesystem::path& folder);
// The All flags workbook, brief without `detail`, its ticket links into the
// pack's Tickets folder when `tickets` go in too: {"name", "flags", "detail"}.
Json make_workbook(const std::filesystem::path& run, bool detail, bool tickets,
                   const std::filesystem::path& folder);
// Each ticket's Markdown file and URL list: {"tickets", "urls"}.
Json copy_tickets(const std::filesystem::path& run, const Json& tickets,
                  const std::filesystem::path& folder);
// The Jira and Linear import files: {"files"}.
Json make_imports(const std::filesystem::path& run, const std::filesystem::path& folder);
// One CSV file of flagged URLs per check: {"files", "flags"}.
Json make_flag_files(const std::filesystem::path& run, const std::filesystem::path& folder);

// The README of a pack from what each part answered.
struct ReadmeFacts {
  std::string site, client, by, notes, day;
  Json made;  // part key -> its maker's answer
};
std::string readme_text(const ReadmeFacts& facts);

}  // namespace zelto::client_pack

// The parts one crawl's data is written from, shared by its two forms: the
// answer of crawl_data (one JSON object) and the window's lines
// (crawl_lines.cc), so both hold the same rows and members.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "connected.h"
#include "core/sqlite.h"
#include "runs.h"

namespace zelto::runs {

// A page row as an object of its members, or as an array of its values in
// the order of page_row_keys() with an object of the members only some
// rows have (backlinks, connected figures, RowSelect::more) last, when the
// row has any.
enum class RowForm { object, array };

// Called with each page row's URL and its JSON text (lasting until it returns).
using PageRowFn = std::function<void(std::string_view url, std::string_view row)>;
void write_page_rows(sql::Db& db, const fs::path& dir, const fs::path& cache,
                     const RowSelect& select, Connected& connected, RowForm form,
                     const PageRowFn& fn);

// The values of an array row, by name: the page row's members, then its group
// (null for a page in none).
std::vector<std::string_view> page_row_keys();

// Called with each member's name and JSON text.
using MemberFn = std::function<void(std::string_view key, const std::string& json_text)>;
// The crawl's name, site and entry (run, site, crawl, fetched_on).
void write_head_members(const fs::path& dir, const std::string& run, const MemberFn& member);
// Every member after the page rows and findings, from checks to connected:
// `connected` is the one the page rows were written with, whose sums they
// made.
void write_other_members(sql::Db& db, const fs::path& dir, Connected& connected,
                         const MemberFn& member);

}  // namespace zelto::runs

// Storing an import: a fresh crawl database with the settings that mark it
// as an import, one URL row per distinct page address of the site, one
// response per page with a status, every link, and a record of how the
// export's rows were taken, and the inlink counts an export of pages gives;
// then ledger.json and pages.csv.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unordered_set>

#include "core/clock.h"
#include "core/csv.h"
#include "core/files.h"
#include "core/name_hash.h"
#include "crawl/crawler/crawler.h"
#include "import.h"

namespace zelto::import {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kOtherHosts = 5;
constexpr const char* kNote =
    "an import has no bodies: body checks are not checkable, render is not offered";
// The columns must stay in the order of kPagesHeader, since store writes the cells by position.
// The last one counts rows of the links table, not the figures in import_inlinks.
constexpr const char* kPagesQuery =
    // clang-format off
    "SELECT r.url, r.status, r.content_type, r.size, r.redirect_to, r.title, r.description, r.canonical, r.robots, r.h1, (SELECT count(*) FROM links l WHERE l.dst=r.url) FROM responses r ORDER BY r.url";
// clang-format on
// The internal inlinks of each page as the export counts them, beside the
// links an export of links gives: an export of pages alone says how many
// links reach a page without saying which.
constexpr const char* kInlinksTable =
    "CREATE TABLE IF NOT EXISTS import_inlinks(url TEXT PRIMARY KEY, inlinks INTEGER NOT NULL)";
const std::vector<std::string> kPagesHeader = {"url",         "status", "content_type", "size",
                                               "redirect_to", "title",  "description",  "canonical",
                                               "robots",      "h1",     "inlinks"};

std::string one_line(const Json& value) {
  return dumps(value);
}

// Zero and false count as missing, like null, so an option exported as 0 is listed as not in the
// file. Arrays and objects count as present.
bool empty_value(const Json& v) {
  return v.is_null() || (v.is_number() && v.get<double>() == 0) || (v.is_string() && v.empty()) ||
         (v.is_boolean() && !v.get<bool>());
}

// A date given by the export wins, as its own text or, for another JSON type, as dumped JSON. The
// file's modification time is the last resort, and the added words tell the reader that it is not
// the export's own date.
std::string export_date_text(const ImportMeta& meta, const std::string& src_file) {
  if (meta.export_date.is_string() && !meta.export_date.empty()) {
    return meta.export_date.get<std::string>();
  }
  if (!meta.export_date.is_null() && !empty_value(meta.export_date)) return dumps(meta.export_date);
  struct stat st {};
  if (::stat(src_file.c_str(), &st) != 0) {
    throw FileError("The export " + src_file +
                    " cannot be read for its date; check that it is still there.");
  }
  double mtime = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
  return when(mtime) + " (file date; the export carries no date)";
}

Json not_in_file(const ImportResult& result) {
  Json out = Json::array();
  auto option = [&](const char* name) {
    auto it = result.meta.options.find(name);
    return it == result.meta.options.end() ? Json(nullptr) : *it;
  };
  // The two settings fixed at null are listed as missing for every import, whatever the options
  // hold; the other two depend on the export's options.
  const std::pair<const char*, Json> settings[] = {{"user agent", option("userAgent")},
                                                   {"robots.txt handling", nullptr},
                                                   {"rendering", nullptr},
                                                   {"crawl limits", option("maxVisitedUrls")}};
  for (const auto& [name, value] : settings) {
    if (empty_value(value)) out.push_back(name);
  }
  const auto& fields = result.meta.fields;
  for (const char* label :
       {"meta description", "H1", "canonical", "meta robots", "inlinks count"}) {
    if (std::find(fields.begin(), fields.end(), label) != fields.end()) continue;
    // Links can be counted per target, so an export that lists them is not reported as lacking
    // inlink counts even without such a column.
    if (std::string_view(label) == "inlinks count" && !result.links.empty()) continue;
    out.push_back(label);
  }
  return out;
}

Json top_hosts(const std::vector<std::pair<std::string, long long>>& met) {
  std::vector<std::pair<std::string, long long>> hosts = met;
  // The stable sort keeps hosts with equal counts in the order they were met, which decides who
  // stays at the cut: with six hosts of one row each, the sixth is dropped.
  std::stable_sort(hosts.begin(), hosts.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  Json out = Json::object();
  for (std::size_t i = 0; i < hosts.size() && i < kOtherHosts; ++i)
    out[hosts[i].first] = hosts[i].second;
  return out;
}

std::string cell(const sql::Value& v) {
  if (v.is_null()) return "";
  if (v.is_int()) return std::to_string(v.as_int());
  if (v.is_real()) return float_repr(v.as_real());
  return v.as_text();
}

// A file written under a temporary name and renamed into place.
void write_replacing(const fs::path& path, const std::function<void(std::FILE*)>& fill) {
  fs::path temp = temp_name(path);
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f)
    throw FileError("The file " + temp.string() +
                    " could not be created; check the folder's permissions.");
  try {
    fill(f);
    // The data must be flushed to disk before the rename; otherwise a crash could leave the final
    // name on a file whose contents were not yet written.
    if (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0) {
      throw FileError("The file " + path.string() + " could not be saved; is the disk full?");
    }
  } catch (...) {
    // Any failure, including one thrown by the fill callback, removes the temporary file and
    // leaves a file already at the final path as it was.
    std::fclose(f);
    std::remove(temp.c_str());
    throw;
  }
  std::fclose(f);
  fs::rename(temp, path);
}

// A short write becomes an exception, which write_replacing turns into a cleanup, so a cut-off
// file is not renamed into place.
void put(std::FILE* f, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
    throw FileError("A file of the run folder could not be written; is the disk full?");
  }
}

}  // namespace

std::string when(double unix_seconds) {
  std::string text = format_local(unix_seconds, "%A, %B %d, %Y, %I:%M %p %Z");
  // The format pads day and hour, so " 03" becomes " 3" and " 09:05" becomes " 9:05". Minutes
  // follow a colon, not a space, and keep their zero.
  for (std::size_t at; (at = text.find(" 0")) != std::string::npos;) text.erase(at + 1, 1);
  return text;
}

void write_ledger(const fs::path& out, const Json& led) {
  DumpOptions options;
  options.indent = 1;
  options.item_separator = ",";
  std::string text = dumps(led, options);
  write_replacing(out / "ledger.json", [&](std::FILE* f) { put(f, text); });
}

Json store(const ImportResult& result, const fs::path& out, const std::optional<std::string>& site,
           const std::string& src_file) {
  fs::create_directories(out);
  // A database from an earlier import into the same folder is removed before the store opens, so
  // its rows cannot mix with the new ones.
  fs::remove(out / "crawl.sqlite");
  crawl::Store st(out / "crawl.sqlite");
  // This one moment serves as start, finish, fetch time of every response and import date, so
  // these agree with one another.
  double imported = now();
  std::string export_date = export_date_text(result.meta, src_file);
  const ImportMeta& meta = result.meta;
  auto ua = meta.options.find("userAgent");
  bool has_ua = ua != meta.options.end() && !empty_value(*ua);
  std::string started = float_repr(imported);
  st.setting("start", site ? sql::Value(*site) : sql::Value(nullptr));
  st.setting("user_agent",
             "imported: " + (has_ua ? (ua->is_string() ? ua->get<std::string>() : dumps(*ua))
                                    : std::string("not in the export")));
  st.setting("rps", "imported");
  st.setting("render", "no");
  st.setting("mode", "import");
  st.setting("source", meta.tool);
  st.setting("source_export", meta.export_name);
  // Stored as an absolute path, so it still names the export when read from another working
  // directory.
  st.setting("source_file", fs::absolute(src_file).lexically_normal().string());
  st.setting("export_date", export_date);
  st.setting("started_at", started);
  st.setting("finished_at", started);
  st.setting("source_fields", one_line(Json(meta.fields)));
  st.setting("source_options", one_line(meta.options.is_object() ? meta.options : Json::object()));

  // Without a start address the root is empty, and the loop below then counts every row under
  // other_sites and stores no page.
  std::string root = site ? crawl::host_of(*site) : "";
  long long kept = 0, duplicates = 0, other_sites = 0, no_status = 0;
  std::vector<std::pair<std::string, long long>> hosts;
  NameSet stored;
  bool counts_table = false;
  // Each row ends in exactly one of other_sites, duplicates or kept, so these three add up to the
  // number of rows; no_status is a part of kept.
  for (const ImportRow& row : result.rows) {
    std::string raw = row.url.value_or("");
    std::optional<std::string> url = crawl::normalize(raw);
    bool ours = false;
    if (url && !url->empty() && !root.empty()) {
      try {
        ours = crawl::same_site(*url, root);
      } catch (const std::exception&) {
        // An address that same_site cannot judge is counted as another site's instead of stopping
        // the import.
        ours = false;
      }
    }
    if (!ours) {
      ++other_sites;
      // The host comes from the raw text because the normalised address may be absent here; "?"
      // gathers the rows that yield no host.
      std::string host = crawl::host_of(raw);
      if (host.empty()) host = "?";
      auto it =
          std::find_if(hosts.begin(), hosts.end(), [&](const auto& h) { return h.first == host; });
      if (it == hosts.end())
        hosts.emplace_back(host, 1);
      else
        ++it->second;
      continue;
    }
    // Rows are compared by normalised address, so two spellings of one page count as duplicates.
    // The first row wins, and later ones add nothing, even where they hold a status that the first
    // lacks.
    if (!stored.insert(*url).second) {
      ++duplicates;
      continue;
    }
    ++kept;
    bool has_status = row.status != 0;
    if (!has_status) ++no_status;
    st.db.execute(
        // clang-format off
        "INSERT OR IGNORE INTO urls(url,kind,depth,discovered_from,state,reason) VALUES(?,?,?,?,?,?)",
        // clang-format on
        {*url, row.ctype.starts_with("text/html") ? "html" : "resource", row.depth, "",
         has_status ? "fetched" : "failed", has_status ? "" : "no status in the export"});
    // A page without a status stays in urls as failed but gets no response and no inlink count. It
    // is therefore counted in the ledger's urls yet absent from pages.csv.
    if (!has_status) continue;
    // Tests whether the export gave a count, not its size: a count of 0 is stored, while an absent
    // one leaves no row.
    if (row.inlinks) {
      // The table is made at the first count, so a database from an export without counts does not
      // have it, and a query must allow for that.
      if (!counts_table) st.db.script(kInlinksTable);
      counts_table = true;
      st.db.execute("INSERT OR REPLACE INTO import_inlinks(url, inlinks) VALUES(?,?)",
                    {*url, *row.inlinks});
    }
    sql::Value redirect = std::string();
    // The target is normalised with the page's address as its base, so that a relative target can
    // be resolved.
    if (!row.redirect_to.empty()) redirect = sql::Value(crawl::normalize(row.redirect_to, *url));
    // An import measures no load time and holds no body, hence the 0 for ms and the empty
    // body_hash.
    st.db.execute(
        // clang-format off
        "INSERT OR REPLACE INTO responses(url,status,content_type,size,ms,redirect_to,body_hash,title,description,canonical,robots,h1,fetched_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
        // clang-format on
        {*url, row.status, row.ctype, row.size, 0, redirect, "", row.title, row.description,
         row.canonical, row.robots, row.h1, imported});
  }
  // Links are stored without the site and duplicate checks that rows pass through, so the table
  // may hold repeats and sources that have no row in urls.
  for (const Link& link : result.links) {
    st.db.execute("INSERT INTO links(src, dst, anchor, rel) VALUES(?,?,?,?)",
                  {sql::Value(crawl::normalize(link.src)),
                   sql::Value(crawl::normalize(link.dst, link.src)), link.anchor, link.rel});
  }
  Json quality = Json::object();
  quality["rows"] = result.rows.size();
  quality["kept"] = kept;
  quality["duplicates"] = duplicates;
  quality["other_sites"] = other_sites;
  quality["no_status"] = no_status;
  quality["not_in_file"] = not_in_file(result);
  quality["other_hosts"] = top_hosts(hosts);
  if (!meta.notes.empty()) quality["notes"] = meta.notes;
  st.setting("import_quality", one_line(quality));
  // The table is dropped before VACUUM, which can then give its space back to the file system.
  st.db.execute("DROP TABLE IF EXISTS bodies_raw");
  st.index_links();
  st.db.script("VACUUM");
  st.close_log();
  // Both body files are created empty, or emptied if an earlier run left them, to match the
  // ledger's count of 0 bodies.
  std::ofstream(out / "bodies.zst", std::ios::binary | std::ios::trunc);
  std::ofstream(out / "bodies.index", std::ios::trunc);

  Json led = Json::object();
  led["start"] = site ? Json(*site) : Json(nullptr);
  led["mode"] = "import";
  led["source"] = meta.tool;
  led["export"] = meta.export_name;
  led["export_date"] = export_date;
  led["imported_on"] = when(imported);
  led["urls"] = stored.size();
  // The LIKE pattern accepts parameters after the type, so "text/html; charset=utf-8" is counted
  // too.
  led["html_200"] =
      st.db
          .scalar(
              "SELECT count(*) FROM responses WHERE status=200 AND content_type LIKE 'text/html%'")
          .as_int();
  led["links"] = result.links.size();
  led["html_failed"] = 0;
  led["sitemap_urls"] = nullptr;
  led["sitemap_only"] = Json::array();
  led["crawl_only"] = Json::array();
  led["completeness_score"] = nullptr;
  led["bodies"] = 0;
  led["note"] = kNote;
  write_ledger(out, led);
  // The rows are streamed from the database straight into the file, so the store must stay open
  // until this is done.
  write_replacing(out / "pages.csv", [&](std::FILE* f) {
    put(f, csv_row(kPagesHeader, false));
    st.db.each(kPagesQuery, {}, [&](const sql::Row& r) {
      std::vector<std::string> cells;
      cells.reserve(r.size());
      for (const auto& v : r) cells.push_back(cell(v));
      put(f, csv_row(cells, true));
      return true;
    });
  });
  st.db.close();
  return led;
}

}  // namespace zelto::import

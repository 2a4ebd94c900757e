// Adding a kept import and forgetting one: the report read first, its copy
// and description made in a temporary folder that is renamed into place
// (so a half import never lists), and the sources it gives applied to the
// open crawl.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>

#include "core/clock.h"
#include "core/files.h"
#include "core/heap.h"
#include "core/regex.h"
#include "core/site.h"
#include "core/text.h"
#include "dataimport.h"
#include "reading.h"
#include "store.h"

namespace zelto::dataimport {

namespace {

constexpr std::size_t kNameCut = 60;
constexpr std::size_t kCompareBlock = 1 << 16;
constexpr std::string_view kMeta = "meta.json";

std::string base_name(const std::string& path) {
  return fs::path(path).filename().string();
}

std::string import_id(const std::string& file) {
  static const Regex kOther("[^A-Za-z0-9.-]+");
  std::string clean = kOther.sub("-", file);
  if (clean.size() > kNameCut) clean.resize(kNameCut);
  return format_local(now(), "%Y%m%d-%H%M%S") + "-" + clean;
}

// Renames the finished folder into place under the id, or under the id
// with "-2", "-3"… when an import of the same name was kept in the same
// second. Gives the id taken.
std::string move_into_place(const fs::path& temp, const fs::path& site, const std::string& id) {
  for (int n = 1;; ++n) {
    std::string next = n == 1 ? id : id + "-" + std::to_string(n);
    std::error_code ec;
    if (fs::exists(site / next, ec)) continue;
    fs::rename(temp, site / next, ec);
    if (!ec) return next;
    if (!fs::exists(site / next))
      throw FileError("The import could not be kept in " + site.string() + " (" + ec.message() +
                      "); check that the data folder can be written.");
  }
}

std::string refusal_reason(const Json& tables) {
  std::vector<std::string> parts;
  for (const Json& t : tables) {
    if (t.value("used", false)) continue;
    std::string why = t.contains("why") && t["why"].is_string() ? t["why"].get<std::string>() : "";
    if (!why.empty()) parts.push_back(t["table"].get<std::string>() + ": " + why);
  }
  if (parts.empty()) return "no table Zelto reads";
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

Json text_or_null(const std::optional<std::string>& v) {
  return v ? Json(*v) : Json();
}

Json map_json(const Override& o) {
  Json out = Json::object();
  if (o) {
    for (const auto& [field, header] : *o) out[field] = header;
  }
  return out;
}

void write_description(const fs::path& folder, const Json& meta) {
  write_atomic(folder / kMeta, dumps(meta, {.indent = 1}) + "");
}

// Whether two files hold the same bytes, read a block at a time.
bool same_bytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(kCompareBlock), q(kCompareBlock);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
      return false;
  }
  return x.eof() && y.eof();
}

// The (source, kind) pairs a description's "found" lists.
std::set<std::pair<std::string, std::string>> kinds_found(const Json& found) {
  std::set<std::pair<std::string, std::string>> out;
  if (!found.is_array()) return out;
  for (const Json& f : found) {
    if (f.is_object()) out.emplace(f.value("source", ""), f.value("kind", ""));
  }
  return out;
}

// Whether an older kept import is the report just kept again: the same
// bytes, or a file of the same name that gives the same kinds of rows (a
// newer export of the same report). Another report of one source stays
// beside it.
bool same_report(const Json& older, const Json& meta, const fs::path& site) {
  if (!older.is_object() || !older.contains("id") || !older["id"].is_string()) return false;
  const fs::path folder = site / fs::path(older["id"].get<std::string>()).filename();
  std::optional<fs::path> theirs = kept_copy(folder),
                          ours = kept_copy(site / meta["id"].get<std::string>());
  if (theirs && ours && same_bytes(*theirs, *ours)) return true;
  return older.value("file", "") == meta["file"] &&
         kinds_found(older.value("found", Json())) == kinds_found(meta["found"]);
}

// Removes the older copies of the report just kept, so that importing it
// again replaces it instead of listing it twice.
void drop_earlier_copies(const fs::path& site, const Json& meta) {
  for (const Json& older : kept_in(site)) {
    if (older.value("id", "") == meta["id"] || !same_report(older, meta, site)) continue;
    std::error_code ec;
    fs::remove_all(site / fs::path(older["id"].get<std::string>()).filename(), ec);
    if (ec)
      throw FileError("The earlier copy of " + meta["file"].get<std::string>() + " in " +
                      site.string() + " could not be removed (" + ec.message() +
                      "); remove it under Settings, Connections.");
  }
}

// The place of the next import among the site's kept ones: one past the
// latest. Two imports kept in the same second are told apart by it, never
// by their names ("…-b.csv" kept before "…-a.csv" stays first).
std::int64_t next_seq(const fs::path& site) {
  std::int64_t last = 0;
  for (const Json& meta : kept_in(site)) last = std::max(last, seq_of(meta));
  return last + 1;
}

}  // namespace

Json summary(const Json& r) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& [source, kinds] : r["rows"].items()) {
    for (const auto& [kind, records] : kinds.items()) pairs.emplace_back(source, kind);
  }
  std::sort(pairs.begin(), pairs.end());
  Json out = Json::array();
  for (const auto& [source, kind] : pairs) {
    out.push_back(Json{{"source", source},
                       {"kind", kind},
                       {"rows", r["rows"][source][kind].size()},
                       {"what", label_of(source, kind).value_or(kind)}});
  }
  return out;
}

Json summary_of(const Imported& rows) {
  std::vector<std::pair<std::pair<std::string, std::string>, std::size_t>> pairs;
  for (const auto& [pair, records] : rows.pairs()) pairs.emplace_back(pair, records.size());
  std::sort(pairs.begin(), pairs.end());
  Json out = Json::array();
  for (const auto& [pair, count] : pairs) {
    const auto& [source, kind] = pair;
    out.push_back(Json{{"source", source},
                       {"kind", kind},
                       {"rows", count},
                       {"what", label_of(source, kind).value_or(kind)}});
  }
  return out;
}

Json sources_of(const Imported& rows) {
  std::set<std::string> sorted;
  for (const auto& [pair, records] : rows.pairs()) sorted.insert(pair.first);
  Json out = Json::array();
  for (const std::string& s : sorted) out.push_back(s);
  return out;
}

Json detect(const std::string& path, const ReadOptions& options, const std::string& run) {
  ReadOptions with_start = options;
  with_start.start = run.empty() ? "" : run_start(run);
  Reading r = read_records(path, with_start);
  return Json{{"file", base_name(path)},
              {"found", summary_of(r.rows)},
              {"tables", std::move(r.tables)},
              {"needs", std::move(r.needs)},
              {"days", r.days ? Json(*r.days) : Json()},
              {"dates", std::move(r.dates)},
              {"sources", sources_of(r.rows)}};
}

Json add(const std::string& run, const std::string& path, const AddOptions& options) {
  std::string start = run_start(run);
  std::string host = site_of(start).address();
  fs::path site = kept_dir(host);
  Reading r = read_records(path, {.source = options.source,
                                  .traffic = options.traffic,
                                  .override_map = options.override_map,
                                  .start = start});
  std::string file = base_name(path);
  if (r.rows.pairs().empty()) {
    throw Refusal("nothing to import from " + file + ": " + refusal_reason(r.tables));
  }
  Json found = summary_of(r.rows);
  Json sources = sources_of(r.rows);
  // The rows read go before the kept file is applied, which reads them
  // again: a report's rows are never held twice.
  r.rows = Imported();
  give_back_memory();
  fs::create_directories(site);
  std::string id = import_id(file);
  fs::path temp = temp_name(site / ("." + id));
  fs::create_directory(temp);
  try {
    std::string extension = ascii_lower(fs::path(file).extension().string());
    fs::copy_file(path, temp / ("file" + extension));
    std::error_code ec;
    fs::last_write_time(temp / ("file" + extension), fs::last_write_time(path), ec);
    fs::permissions(temp / ("file" + extension), fs::status(path).permissions(), ec);
    Json meta{{"id", id},
              {"file", file},
              {"added", static_cast<std::int64_t>(now())},
              {"sources", sources},
              {"found", found},
              {"source", text_or_null(options.source)},
              {"traffic", text_or_null(options.traffic)},
              {"days", options.days && *options.days != 0 ? Json(*options.days)
                       : r.days                           ? Json(*r.days)
                                                          : Json()},
              {"dates", r.dates},
              {"map", map_json(options.override_map)},
              {"seq", next_seq(site)}};
    write_description(temp, meta);
    std::string taken = move_into_place(temp, site, id);
    if (taken != id) {  // the folder's name and the description's id stay one
      id = taken;
      meta["id"] = id;
      write_description(site / id, meta);
    }
    drop_earlier_copies(site, meta);
    sync_path(site);
    // On the open crawl as on a later one: a kind its live read filled
    // stays the read's, so Remove has live rows to leave.
    Json applied =
        dataimport::apply(run, {}, meta["sources"].get<std::vector<std::string>>(), true);
    return Json{{"ok", true},     {"id", id},           {"host", host},
                {"found", found}, {"tables", r.tables}, {"applied", applied}};
  } catch (...) {
    std::error_code ec;
    fs::remove_all(temp, ec);
    throw;
  }
}

Json forget(const std::string& host, const std::string& id, const std::string& run) {
  fs::path site = kept_dir(host);
  std::string last = fs::path(id).filename().string();
  fs::path folder = site / last;
  std::error_code ec;
  if (last.empty() || last == "." || last == ".." || !fs::is_regular_file(folder / kMeta, ec)) {
    throw Refusal("no such import: " + id);
  }
  Json meta = loads(read_file(folder / kMeta));
  // With the empty host the site folder is the imports folder itself: only
  // a folder that says it is this import is removed.
  if (!meta.is_object() || meta.value("id", "") != last) throw Refusal("no such import: " + id);
  std::vector<std::string> sources;
  if (meta.contains("sources") && meta["sources"].is_array()) {
    for (const Json& s : meta["sources"]) {
      if (s.is_string()) sources.push_back(s.get<std::string>());
    }
  }
  fs::remove_all(folder);
  Json applied = run.empty() ? Json::object() : dataimport::apply(run, {}, sources, true);
  return Json{{"ok", true}, {"applied", applied}};
}

}  // namespace zelto::dataimport

// What a property offers a link: its finished crawls, the files made from
// them, and its analyst items (Action Plan, analyses, competitors).
#include <sys/stat.h>

#include <algorithm>

#include "core/files.h"
#include "core/regex.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "share_links.h"
#include "values.h"

namespace zelto::link {

namespace fs = std::filesystem;

namespace {

// Reads what crawls and analyses left on disk and turns it into JSON for plan() and publish(),
// writing nothing itself. crawls_of() finds the runs of one host, newest first; their names go to
// files_of(), which lists the files recorded for them, while quoril_of() gathers the analyst items
// of the host from the data folder. A JSON file that is missing or unreadable is passed over, but
// one that parses and is not the expected list or object throws, so the caller stops instead of
// building a smaller link. may_carry() separately tests whether a path may travel.
constexpr std::uintmax_t MAX_ANALYSIS = 2000000;

using values::empty;
using values::member;

// The whole stripped string has to parse: " 12.5 " gives 12.5, but "12x" uses 2 of its 3
// characters and throws. An empty string or any other type gives 0, which crawls_of() sorts behind
// every crawl with a positive start time.
double seconds_of(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    std::string s = strip(v.get<std::string>());
    if (s.empty()) return 0;
    std::size_t used = 0;
    double d = 0;
    try {
      d = std::stod(s, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used != s.size()) throw Error("A crawl's start time \"" + s + "\" is not a number.");
    return d;
  }
  return 0;
}

// A file another part of the system writes: absent when missing, unreadable, not UTF-8 or not JSON.
std::optional<Json> read_json(const fs::path& p) {
  std::string text;
  if (!try_read_file(p, text)) return std::nullopt;
  // Not UTF-8, or a byte-order mark before the JSON: not a file of ours.
  if (repair_utf8(text) != text || text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  try {
    return loads(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The error_code overload makes a path that cannot be examined answer false instead of throwing.
bool regular(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// Both paths are resolved first, so symlinks and ".." cannot make an outside file look inside:
// with root /d/runs, /d/runs/../x.pdf becomes /d/x.pdf and differs at the third element. Comparing
// whole elements also keeps /d/runs2/a out of /d/runs. The root itself is not under itself.
bool is_under(const fs::path& file, const fs::path& root) {
  if (root.empty()) return false;
  std::error_code ec;
  fs::path f = fs::weakly_canonical(file, ec);
  if (ec) return false;
  fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  auto fi = f.begin();
  for (auto ri = r.begin(); ri != r.end(); ++ri, ++fi) {
    if (ri->empty()) continue;
    if (fi == f.end() || *fi != *ri) return false;
  }
  return fi != f.end();
}

}  // namespace

// Each entry of the result is a pair [run name, settings object], which resolve() reads as c[0]
// and c[1]. A missing runs folder or a host that yields no site gives an empty list.
Json crawls_of(const std::string& host) {
  const fs::path runs = settings().runs;
  std::error_code ec;
  if (!fs::is_directory(runs, ec)) return Json::array();
  const Site wanted = site_of(host);
  if (wanted.empty()) return Json::array();
  std::vector<std::pair<double, Json>> kept;
  for (const auto& entry : fs::directory_iterator(runs)) {
    const std::string name = entry.path().filename().string();
    // The runs folder also holds files that are not runs, such as the _projects.json that plan.cc
    // reads.
    if (name.starts_with(".") || name.starts_with("_")) continue;
    const fs::path db_path = entry.path() / "crawl.sqlite";
    if (!fs::is_regular_file(db_path, ec) || !fs::exists(entry.path() / "ledger.json", ec))
      continue;
    Json st = Json::object();
    // The settings keep the type SQLite stored them with, so started_at may arrive as a number or
    // as text. A database that cannot be opened or queried drops only its own crawl from the list.
    try {
      sql::Db db(db_path, {.read_only = true, .create = false});
      for (const auto& row : db.query("SELECT key, value FROM settings")) {
        const std::string key = row[0].as_text();
        if (row[1].is_null()) {
          st[key] = nullptr;
        } else if (row[1].is_int()) {
          st[key] = row[1].as_int();
        } else if (row[1].is_real()) {
          st[key] = row[1].as_real();
        } else {
          st[key] = row[1].as_text();
        }
      }
    } catch (const sql::DbError&) {
      continue;
    }
    const Json& start = member(st, "start");
    // By host and port: "127.0.0.1" never takes in the crawls of "127.0.0.1:40737".
    const std::string text = start.is_string() ? start.get<std::string>() : std::string();
    if (text.find("://") == std::string::npos || site_of(text) != wanted) continue;
    // The start time is negated so that an ascending sort puts the newest first: 300 and 100
    // become -300 and -100. resolve() relies on this order when it takes the first name as the
    // latest crawl.
    kept.emplace_back(-seconds_of(member(st, "started_at")), Json::array({name, st}));
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Json out = Json::array();
  for (auto& [k, e] : kept) out.push_back(std::move(e));
  return out;
}

// Lists the files of the given runs, newest first and each path once. A run without a readable
// files.json adds nothing.
Json files_of(const std::vector<std::string>& runs) {
  std::vector<std::pair<double, Json>> all;
  for (const std::string& run : runs) {
    std::optional<Json> list = read_json(settings().runs / run / "files.json");
    if (!list) continue;
    if (!list->is_array()) throw Error("files.json of " + run + " does not hold a list of files.");
    for (const Json& f : *list) {
      if (!f.is_object())
        throw Error("files.json of " + run + " holds an entry that is not a file.");
      const Json& p = member(f, "path");
      const std::string path = p.is_string() ? p.get<std::string>() : std::string();
      const Json& where = member(f, "where");
      // An entry counts only when it is marked "here" and its path is a regular file now, since
      // the size is read from the disk below and not from the entry.
      if (!(where.is_string() && where.get<std::string>() == "here") || !regular(path)) continue;
      const Json& kind = member(f, "kind");
      const Json& at = member(f, "at");
      if (!at.is_null() && !at.is_number())
        throw Error("files.json of " + run + " gives a file a time that is not a number.");
      Json e = {{"run", run},
                {"path", path},
                {"name", fs::path(path).filename().string()},
                {"kind", kind.is_string() ? kind.get<std::string>() : std::string()},
                {"bytes", static_cast<std::int64_t>(fs::file_size(path))},
                {"at", at}};
      // A file without a time gets 0.0 and so sorts after those with a positive time.
      all.emplace_back(at.is_number() ? -at.get<double>() : 0.0, std::move(e));
    }
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Json out = Json::array();
  std::vector<std::string> seen;
  // Two runs can list the same path. As the list is already sorted, the first one met is the
  // newest: of entries at 90 and 50, the one at 90 stays.
  for (auto& [k, e] : all) {
    const std::string path = e["path"].get<std::string>();
    if (std::find(seen.begin(), seen.end(), path) != seen.end()) continue;
    seen.push_back(path);
    out.push_back(std::move(e));
  }
  return out;
}

// A section is read only when its key in want is not empty, and it appears in the result only when
// something was found, except competitors, which is set whenever its file could be read.
Json quoril_of(const std::string& host, const Json& want) {
  Json out = Json::object();
  const fs::path data = settings().data;
  if (!empty(member(want, "plan"))) {
    if (std::optional<Json> f = read_json(data / "plans" / (host + ".json"))) {
      if (!f->is_object()) throw Error("The Action Plan of " + host + " is not a plan.");
      Json items = Json::array();
      const Json& stored = member(*f, "items");
      if (!empty(stored)) {
        for (const Json& it : stored) {
          if (!it.is_object())
            throw Error("The Action Plan of " + host + " holds an item that is not one.");
          Json item = Json::object();
          // Only these seven fields are copied, so whatever else a stored item holds does not
          // travel with the link.
          for (const char* k : {"title", "check", "status", "owner", "note", "why", "done"})
            item[k] = member(it, k);
          items.push_back(item);
        }
      }
      if (!items.empty()) out["plan"] = {{"items", items}, {"saved", member(*f, "saved")}};
    }
  }
  if (!empty(member(want, "analysis"))) {
    const fs::path folder = data / "analyses" / host;
    Json index = read_json(folder / "index.json").value_or(Json::array());
    if (!index.is_array()) throw Error("The analysis index of " + host + " is not a list.");
    Json docs = Json::array();
    for (const Json& e : index) {
      if (!e.is_object())
        throw Error("The analysis index of " + host + " holds an entry that is not one.");
      const Json& file = member(e, "file");
      std::string name = file.is_string() ? file.get<std::string>() : std::string();
      // Only the last path segment is kept, so "old/notes.md" is looked for as notes.md inside
      // this host's folder and an index entry cannot point elsewhere by its path.
      if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
      const Json& kind = member(e, "kind");
      if (!(kind.is_string() &&
            (kind.get<std::string>() == "md" || kind.get<std::string>() == "txt")))
        continue;
      const fs::path doc = folder / name;
      // The limit is exclusive: a text of 1999999 bytes is carried, one of 2000000 is left out
      // without an error.
      if (name.empty() || !regular(doc) || fs::file_size(doc) >= MAX_ANALYSIS) continue;
      std::string text = repair_utf8(read_file(doc));
      std::string lf;
      // Line ends become "\n": "a\r\nb\rc" turns into "a\nb\nc", because a "\n" right after "\r"
      // is skipped and not written twice.
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
          lf += '\n';
          if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
          lf += text[i];
        }
      }
      const Json& title = member(e, "title");
      const Json& by = member(e, "by");
      docs.push_back({{"title", empty(title) ? Json("") : title},
                      {"by", empty(by) ? Json("") : by},
                      {"added", member(e, "added")},
                      {"text", lf}});
    }
    if (!docs.empty()) out["analysis"] = docs;
  }
  if (!empty(member(want, "competitors"))) {
    if (std::optional<Json> f = read_json(data / "market" / host / "latest.json")) {
      if (!f->is_object()) throw Error("The competitor analysis of " + host + " is not an object.");
      const Json& market = member(*f, "market");
      if (!empty(market) && !market.is_object())
        throw Error("The competitor analysis of " + host + " names its market wrongly.");
      const Json& name = member(market, "name");
      std::vector<std::pair<double, Json>> gaps;
      const Json& stored = member(*f, "gaps");
      if (!empty(stored)) {
        for (const Json& g : stored) {
          if (!g.is_object()) throw Error("A keyword gap of " + host + " is not an object.");
          const Json& v = member(g, "volume");
          if (!empty(v) && !v.is_number())
            throw Error("A keyword gap of " + host + " has a volume that is not a number.");
          // Negated volumes put the largest gap first, and a gap without a volume counts as 0. The
          // cut to GAPS comes after the sort, so it drops the smallest.
          gaps.emplace_back(empty(v) ? 0.0 : -v.get<double>(), g);
        }
      }
      std::stable_sort(gaps.begin(), gaps.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      Json kept = Json::array();
      for (std::size_t i = 0; i < gaps.size() && i < GAPS; ++i) kept.push_back(gaps[i].second);
      out["competitors"] = {
          {"at", member(*f, "at")},
          {"market", empty(name) ? Json("") : name},
          {"listed", empty(member(*f, "listed")) ? Json::array() : member(*f, "listed")},
          {"domains", empty(member(*f, "domains")) ? Json::object() : member(*f, "domains")},
          {"gaps", kept}};
    }
  }
  return out;
}

// Only the last extension counts, whatever its case: "Report.PDF" is "pdf", while "a.tar.gz" has
// the extension ".gz" and falls through to "file".
std::string kind_of_path(const std::string& path) {
  std::string ext = ascii_lower(fs::path(path).extension().string());
  if (ext == ".zelto") return "zelto";
  if (ext == ".zip") return "pack";
  if (ext == ".pdf") return "pdf";
  if (ext == ".xlsx") return "workbook";
  if (ext == ".csv") return "export";
  if (ext == ".md") return "markdown";
  return "file";
}

// publish.cc asks this for run files and for files named in the spec alike, so widening it here
// widens what a link can hold.
bool may_carry(const fs::path& path) {
  if (!regular(path)) return false;
  return is_under(path, settings().runs) || is_under(path, paths::downloads_dir());
}

}  // namespace zelto::link

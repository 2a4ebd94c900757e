// Check definitions: the list, the new definitions, the overrides, the
// choice of a check's row and its default severity.
#include <algorithm>
#include <system_error>

#include "core/files.h"
#include "core/text.h"
#include "driver.h"
#include "folders/check_library/check_library.h"
#include "workbook.h"

namespace zelto::checks {

namespace fs = std::filesystem;

namespace {

// The fields kept from a JSON definitions list; anything else in an entry is dropped. "id" is read
// from the entry itself, so it can be "" while the row is still filed under its key.
const std::vector<std::string> kFiveFields = {"id", "title", "accept", "refA", "severity"};

// The checklist workbook's columns A to S.
const std::vector<std::string> kWorkbookFields = {
    "type",     "index",    "id",     "title",   "category", "tags", "check",
    "business", "accept",   "notes",  "deps",    "doc",      "refA", "refB",
    "refC",     "evidence", "status", "applies", "verdict"};

// Matched as case-sensitive beginnings of the verdict, so "MERGED" also drops a verdict that goes
// on after that word.
const std::vector<std::string> kDropVerdicts = {"RETIRED", "MERGED", "NOT ADOPTED"};

constexpr const char* kSheet = "v13-5";

// Compared with lowercased text, so an entry with a capital letter here would never match.
const std::vector<std::string> kReviewPrefixes = {"review",        "informational",
                                                  "info:",         "flag",
                                                  "warn",          "no fail",
                                                  "no numeric",    "no engine",
                                                  "no standard",   "no official",
                                                  "none official", "inventory",
                                                  "tool default",  "screaming frog flags"};

// Counted in code points, not bytes. The 11 letters of "review flag" must fit inside it whole, so
// the phrase counts only when it starts at index 49 or earlier.
constexpr std::size_t kReviewWindow = 60;

// Anything but text reads as "", so callers can search or lowercase the result without checks of
// their own.
std::string field(const Row& row, const char* name) {
  if (!row.is_object() || !row.contains(name) || !row[name].is_string()) return "";
  return row[name].get<std::string>();
}

bool contains(const std::string& text, const std::string& phrase) {
  return text.find(phrase) != std::string::npos;
}

// The pointer leads into defs and holds only while defs is left unchanged.
const std::vector<Row>* rows_of(const Definitions& defs, const std::string& id) {
  for (const auto& [k, rows] : defs) {
    if (k == id) return &rows;
  }
  return nullptr;
}

// Lowercased because pick_checks searches lowercased titles. An unnamed check and an empty phrase
// both give "", which turns title matching off.
std::string phrase_of(const Table& expect, const std::string& cid) {
  for (const auto& [k, v] : expect) {
    if (k == cid) return lower(v);
  }
  return "";
}

}  // namespace

fs::path checklist_workbook() {
  return module_folder() / "checks" / "checklist.xlsx";
}
fs::path shipped_list() {
  return module_folder() / "checks.json";
}

fs::path default_list() {
  const char* env = std::getenv("ZELTO_CHECKS");
  if (env && *env) return env;
  // With the error code, a path that cannot be examined counts as absent and the workbook is used
  // instead of an exception being thrown.
  std::error_code ec;
  if (fs::exists(shipped_list(), ec)) return shipped_list();
  return checklist_workbook();
}

namespace {

// Keeps ids in the order first seen and the rows of a repeated id in list order. pick_checks
// relies on that when it takes the first row.
void file_row(Definitions& defs, const std::string& id, Row row) {
  auto it = std::find_if(defs.begin(), defs.end(), [&](const auto& p) { return p.first == id; });
  if (it == defs.end()) {
    defs.emplace_back(id, std::vector<Row>{std::move(row)});
  } else {
    it->second.push_back(std::move(row));
  }
}

Definitions load_workbook(const fs::path& list) {
  Definitions defs;
  for (const auto& r : read_sheet(list, kSheet)) {
    // Rows without an id are skipped before the width test below, so a short blank row does not
    // fail the whole workbook.
    if (r.empty || r.cells.size() < 3 || r.cells[2].empty()) continue;
    if (r.cells.size() < kWorkbookFields.size()) {
      throw ParseError(
          "The checklist workbook " + list.string() +
          " has rows that end before column S (verdict); every row needs its 19 columns A to S.");
    }
    Row row = Json::object();
    for (std::size_t i = 0; i < kWorkbookFields.size(); ++i) row[kWorkbookFields[i]] = r.cells[i];
    // Index 18 is column S, which the width test above guarantees. An id whose rows are all
    // dropped never enters defs, so pick_checks then tries its LIST_ID name.
    const std::string& verdict = r.cells[18];
    if (std::any_of(kDropVerdicts.begin(), kDropVerdicts.end(),
                    [&](const std::string& v) { return verdict.starts_with(v); })) {
      continue;
    }
    file_row(defs, r.cells[2], std::move(row));
  }
  return defs;
}

}  // namespace

Definitions load_definitions(const fs::path& list) {
  std::string path = list.string();
  // The ending alone picks the reader, and its case matters: "list.JSON" is read as a workbook.
  if (!path.ends_with(".json")) return load_workbook(list);
  Json doc = loads(read_file(list));
  if (!doc.is_object() || !doc.contains("checks") || !doc["checks"].is_object()) {
    throw ParseError("The definitions list " + path +
                     " has no \"checks\" object; it is not a definitions list.");
  }
  Definitions defs;
  for (const auto& [id, value] : doc["checks"].items()) {
    if (!value.is_object()) {
      throw ParseError("The entry \"" + id + "\" of the definitions list " + path +
                       " is not an object; fix or replace the list.");
    }
    Row row = Json::object();
    for (const auto& name : kFiveFields) {
      row[name] = value.contains(name) && value[name].is_string() ? value[name] : Json("");
    }
    file_row(defs, id, std::move(row));
  }
  return defs;
}

Json new_definitions(const fs::path& folder) {
  fs::path file = folder / "checks" / "new_definitions.json";
  std::error_code ec;
  if (!fs::exists(file, ec)) return Json::object();
  Json doc = loads(read_file(file));
  if (!doc.is_object() || !doc.contains("checks")) {
    throw ParseError("The new definitions file " + file.string() +
                     " has no \"checks\" member; fix or remove it.");
  }
  // The member may be of any type here, so callers test that it is an object before looking up an
  // id.
  return doc["checks"];
}

Json overrides(const fs::path& folder) {
  Json out = Json::object();
  fs::path dir = folder / "checks" / "overrides";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting makes the winner predictable. If a.json and b.json
  // both name D12, the entry from b.json replaces the other whole, without merging their fields.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    if (!name.ends_with(".json")) continue;
    Json doc = loads(read_file(dir / name));
    if (!doc.is_object()) {
      throw ParseError("The override file " + (dir / name).string() +
                       " is not a JSON object; fix or remove it.");
    }
    for (const auto& [k, v] : doc.items()) out[k] = v;
  }
  return out;
}

// Gives the chosen row and the number of candidate rows. No row with a count above 0 means that
// rows exist, none has the expected phrase, and a new definition should be used; no row with 0
// means nothing was found.
std::pair<std::optional<Row>, int> pick_checks(const Definitions& defs, const std::string& cid,
                                               const Table& expect, const fs::path& folder) {
  const std::vector<Row>* rows = rows_of(defs, cid);
  if (!rows || rows->empty()) {
    auto it = LIST_ID.find(cid);
    rows = rows_of(defs, it == LIST_ID.end() ? std::string() : it->second);
  }
  static const std::vector<Row> kNone;
  if (!rows) rows = &kNone;
  int n = static_cast<int>(rows->size());
  std::string phrase = phrase_of(expect, cid);
  auto has_phrase = [&](const Row& r) { return contains(lower(field(r, "title")), phrase); };
  // Also true when the check has no rows at all. The search then widens to longer ids beginning
  // with cid: with 1 own row and 2 matches among those ids, the first match is returned with a
  // count of 3.
  if (!phrase.empty() && std::none_of(rows->begin(), rows->end(), has_phrase)) {
    std::vector<const Row*> wider;
    for (const auto& [id, list] : defs) {
      if (id == cid || !id.starts_with(cid)) continue;
      for (const auto& r : list) {
        if (has_phrase(r)) wider.push_back(&r);
      }
    }
    if (!wider.empty()) return {*wider.front(), n + static_cast<int>(wider.size())};
  }
  if (rows->empty()) return {std::nullopt, 0};
  if (!phrase.empty()) {
    for (const auto& r : *rows) {
      if (has_phrase(r)) return {r, n};
    }
    Json fresh = new_definitions(folder);
    if (fresh.is_object() && fresh.contains(cid)) return {std::nullopt, n};
  }
  // Reached without a phrase, or when neither a title nor a new definition answers it; list order
  // then decides.
  return {rows->front(), n};
}

// Lays the override over the row from pick_checks. The count stays that of the list, even when the
// base comes from elsewhere.
std::pair<std::optional<Row>, int> pick(const Definitions& defs, const std::string& cid,
                                        const Table& expect, const fs::path& folder) {
  auto [row, n] = pick_checks(defs, cid, expect, folder);
  Json o = overrides(folder);
  if (!o.contains(cid) || !library::is_set(o[cid])) return {row, n};
  if (!o[cid].is_object()) {
    throw ParseError("The override for " + cid + " is not an object of fields; fix the override.");
  }
  Row base;
  if (row && library::is_set(*row)) {
    base = *row;
  } else {
    // pick_checks may have held back its row because a new definition exists, so that is tried
    // before the bare stub titled with the id.
    Json fresh = new_definitions(folder);
    if (fresh.is_object() && fresh.contains(cid) && library::is_set(fresh[cid])) {
      base = fresh[cid];
    } else {
      base = Json{{"id", cid}, {"title", cid}, {"accept", ""}, {"refA", ""}};
    }
  }
  for (const auto& [k, v] : o[cid].items()) {
    // Other override members are ignored here; "note" is read by advisory.
    if (k == "title" || k == "accept" || k == "refA" || k == "severity") base[k] = v;
  }
  return {base, n};
}

// Text that matches neither test, empty text included, gives "fail".
std::string severity_of(const std::string& accept) {
  std::string t = lower(accept);
  for (const auto& p : kReviewPrefixes) {
    if (t.starts_with(p)) return "review";
  }
  // Cutting by code points keeps a multibyte character from being split at the window's edge.
  std::u32string cps = to_u32(t);
  std::string window = from_u32(cps.substr(0, kReviewWindow));
  return contains(window, "review flag") ? "review" : "fail";
}

Row advisory(const std::string& cid, const Row& d, const fs::path& folder) {
  if (!TOOL_DEFAULT.count(cid)) return d;
  std::string base = rstrip(field(d, "accept"));
  Json o = overrides(folder);
  std::string note = TOOL_NOTE;
  if (o.contains(cid) && o[cid].is_object() && o[cid].contains("note") &&
      o[cid]["note"].is_string() && !o[cid]["note"].get<std::string>().empty()) {
    note = o[cid]["note"].get<std::string>();
  }
  // The test keeps a note already at the end from being added twice; strip removes the leading
  // space left when the accept text is empty.
  std::string text = base.ends_with(note) ? base : strip(base + " " + note);
  // Works on a copy, so the caller's row keeps its own severity and accept text.
  Row out = d;
  out["severity"] = "advisory";
  out["accept"] = text;
  return out;
}

}  // namespace zelto::checks

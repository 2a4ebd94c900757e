// The stored form of a Lighthouse result: a few top-level facts, the
// category scores and, per kept audit, its score, value, texts and a
// trimmed copy of its details with the full row count. Screenshots, request
// lists, traces and the like are left out whole.
#include <zstd.h>

#include <set>

#include "core/errors.h"
#include "core/text.h"
#include "lighthouse.h"

namespace zelto::lighthouse {

namespace {

// Reduces a Lighthouse result to a small JSON object with short keys and compresses its text with
// zstd. compact checks the top-level members and hands each kept audit to audit_record, which cuts
// the texts and passes the details to trim and count_rows; encode turns the finished object into
// one compressed frame. The row count must come from the untrimmed details, because trim shortens
// lists. Wrong shapes throw at the checked places, so no partial object is returned from there.
const std::set<std::string> DROP = {
    "final-screenshot",  "screenshot-thumbnails", "script-treemap-data",    "full-page-screenshot",
    "main-thread-tasks", "network-requests",      "resource-summary",       "metrics",
    "diagnostics",       "network-rtt",           "network-server-latency", "long-tasks",
    "user-timings",      "layout-shifts"};

// Member names trim leaves out at every depth. A table's "headings" go too, so its rows keep their
// keys but lose the column descriptions.
const std::set<std::string> SKIP = {"boundingRect", "lhId",      "path",       "headings",
                                    "debugData",    "nodeLabel", "screenshot", "data",
                                    "stackTrace",   "sourceMaps"};

const std::set<std::string> PICTURES = {"screenshot", "filmstrip", "treemap-data"};

constexpr std::size_t kText = 200;        // display and error texts, warnings
constexpr std::size_t kDetailText = 300;  // any text inside details
constexpr std::size_t kList = 10;         // any list inside details
constexpr int kDepth = 10;                // deeper values become null
constexpr std::size_t kAuditWarnings = 3;
constexpr std::size_t kRunWarnings = 5;

// Zero and false are not blank, so an audit score of 0 is still stored.
bool blank(const Json& v) {
  return v.is_null() || (v.is_string() && v.get_ref<const std::string&>().empty()) ||
         ((v.is_object() || v.is_array()) && v.empty());
}

// An absent key, a null value and a parent that is not an object all read as null. The reference
// points into m or at the static null, so m must outlive it.
const Json& member(const Json& m, const char* key) {
  static const Json none;
  if (!m.is_object()) return none;
  auto it = m.find(key);
  return it == m.end() ? none : *it;
}

// A member of an object the compaction reads; a shape Lighthouse never
// writes is an error, as the caller must not store a half report.
const Json& object_member(const Json& m, const char* key) {
  // Blank values pass the check, so callers still test is_object before they iterate.
  const Json& v = member(m, key);
  if (!blank(v) && !v.is_object())
    throw Error(std::string("The Lighthouse result's \"") + key +
                "\" is not an object, so it cannot be stored: save the report again with "
                "Lighthouse's JSON output.");
  return v;
}

std::string text_of(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

// Blank gives "", but any other value that is not a string throws: a displayValue of 5 stops the
// whole report.
std::string cut(const Json& v, std::size_t n) {
  if (blank(v)) return "";
  if (!v.is_string())
    throw Error("A Lighthouse text member holds " + dumps(v) +
                " instead of text, so the report cannot be stored.");
  return first_code_points(v.get_ref<const std::string&>(), n);
}

// With any_text, entries that are not strings are kept as JSON text; without it they throw through
// cut. Something other than a list gives an empty list.
Json cut_list(const Json& list, std::size_t count, bool any_text) {
  Json out = Json::array();
  if (!list.is_array()) return out;
  for (const Json& entry : list) {
    if (out.size() == count) break;
    out.push_back(first_code_points(any_text ? text_of(entry) : cut(entry, kText), kText));
  }
  return out;
}

bool typed(const Json& d, const char* type) {
  const Json& t = member(d, "type");
  return t.is_string() && t.get_ref<const std::string&>() == type;
}

std::int64_t table_rows(const Json& d) {
  const Json& rows = member(d, "items");
  return rows.is_array() ? static_cast<std::int64_t>(rows.size()) : 0;
}

// The path is taken by value, so each branch extends its own copy and siblings do not see each
// other's addresses.
void walk(const Json& node, std::vector<std::string> path, std::vector<std::string>& best) {
  if (!node.is_object())
    throw Error(
        "A request chain of the Lighthouse result is not an object, so the report "
        "cannot be stored.");
  const Json& url = member(node, "url");
  path.push_back(blank(url) ? "" : cut(url, kText));
  // Strictly longer, so the first of equally long chains stays: with A-B-C read before A-D-E, the
  // result is A, B, C. A node without an address still counts as a step, held as "".
  if (path.size() > best.size()) best = path;
  const Json& children = object_member(node, "children");
  if (children.is_object())
    for (const auto& [name, child] : children.items()) walk(child, path, best);
}

Json audit_record(const Json& audit) {
  if (!audit.is_object() && !blank(audit))
    throw Error("A Lighthouse audit entry is not an object, so the report cannot be stored.");
  Json details = member(audit, "details");
  if (blank(details)) details = Json::object();
  const std::pair<const char*, Json> candidates[] = {
      {"s", member(audit, "score")},
      {"n", member(audit, "numericValue")},
      {"d", cut(member(audit, "displayValue"), kText)},
      {"m", member(audit, "scoreDisplayMode")},
      {"e", cut(member(audit, "errorMessage"), kText)},
      {"w", cut_list(member(audit, "warnings"), kAuditWarnings, true)},
      {"x", trim(details, 0)},
      {"c", count_rows(details)},
  };
  Json record = Json::object();
  for (const auto& [key, value] : candidates) {
    if (blank(value)) continue;
    // A count of 0 is not blank, so it needs its own test to be left out; a score of 0 must stay.
    if (std::string_view(key) == "c" && value.get<std::int64_t>() == 0) continue;
    record[key] = value;
  }
  return record;
}

}  // namespace

Json trim(const Json& v, int depth) {
  // The details object is depth 0, its "items" list 1, a row 2 and a cell 3. Values at depth 10
  // are kept, and anything at 11 becomes null, plain numbers included.
  if (depth > kDepth) return nullptr;
  if (v.is_string()) return first_code_points(v.get_ref<const std::string&>(), kDetailText);
  if (v.is_array()) {
    Json out = Json::array();
    // Of 25 rows the first 10 stay; the full 25 survives only as the audit's "c".
    for (std::size_t i = 0; i < v.size() && i < kList; ++i) out.push_back(trim(v[i], depth + 1));
    return out;
  }
  if (!v.is_object()) return v;
  const Json& type = member(v, "type");
  // Only nested pictures shrink to their bare type. Details that are themselves of such a type go
  // through the member loop below.
  if (type.is_string() && depth > 0 && PICTURES.count(type.get<std::string>()))
    return Json{{"type", type}};
  // The request tree is replaced by its longest chain alone. That list does not pass through trim,
  // so it can hold more than kList addresses.
  if (typed(v, "network-tree")) {
    const Json& chains = object_member(v, "chains");
    return Json{{"type", "network-tree"},
                {"longest", longest_chain(chains.is_object() ? chains : Json::object())}};
  }
  Json out = Json::object();
  for (const auto& [key, value] : v.items())
    if (!SKIP.count(key)) out[key] = trim(value, depth + 1);
  return out;
}

Json longest_chain(const Json& chains) {
  std::vector<std::string> best;
  if (chains.is_object())
    for (const auto& [name, root] : chains.items()) walk(root, {}, best);
  Json out = Json::array();
  for (const std::string& url : best) out.push_back(url);
  return out;
}

// A list adds up its tables and, by recursion, the values of its sections: a table of 12 rows
// beside a section holding a table of 30 gives 42. Other types count 0.
std::int64_t count_rows(const Json& x) {
  if (!x.is_object()) return 0;
  if (typed(x, "table") || typed(x, "opportunity")) return table_rows(x);
  if (!typed(x, "list")) return 0;
  std::int64_t n = 0;
  const Json& parts = member(x, "items");
  if (!parts.is_array()) return 0;
  for (const Json& part : parts) {
    if (typed(part, "table") || typed(part, "opportunity"))
      n += table_rows(part);
    else if (typed(part, "list-section"))
      n += count_rows(member(part, "value"));
  }
  return n;
}

Json compact(const Json& lhr) {
  if (!lhr.is_object())
    throw Error("The Lighthouse result is not a JSON object, so it cannot be stored.");
  Json a = Json::object();
  const Json& audits = object_member(lhr, "audits");
  // Dropped audits are skipped by id before audit_record sees them, so their shape cannot stop the
  // report.
  if (audits.is_object())
    for (const auto& [id, audit] : audits.items())
      if (!DROP.count(id)) a[id] = audit_record(audit);
  Json cats = Json::object();
  const Json& categories = object_member(lhr, "categories");
  if (categories.is_object())
    for (const auto& [id, cat] : categories.items()) cats[id] = member(cat, "score");
  const Json& displayed = member(lhr, "finalDisplayedUrl");
  const Json& main_doc = member(lhr, "mainDocumentUrl");
  const Json& settings = object_member(lhr, "configSettings");
  Json out = Json::object();
  // Indexing a const object requires the key to exist, so the blank test must come before each
  // direct lookup here and below.
  out["v"] = blank(member(lhr, "lighthouseVersion")) ? Json("") : lhr["lighthouseVersion"];
  out["requested"] = blank(member(lhr, "requestedUrl")) ? Json("") : lhr["requestedUrl"];
  // The displayed address comes first, then finalUrl, then empty text.
  out["final"] = !blank(displayed)                 ? displayed
                 : !blank(member(lhr, "finalUrl")) ? lhr["finalUrl"]
                                                   : Json("");
  out["main"] = blank(main_doc) ? Json("") : main_doc;
  out["ff"] = blank(member(settings, "formFactor")) ? Json("") : settings["formFactor"];
  out["cats"] = std::move(cats);
  out["a"] = std::move(a);
  out["warn"] = cut_list(member(lhr, "runWarnings"), kRunWarnings, false);
  return out;
}

std::string encode(const Json& compacted) {
  // One compressor serves every report of the job (a job is one thread).
  static ZSTD_CCtx* const cctx = ZSTD_createCCtx();
  const std::string text = dumps(compacted);
  // ZSTD_compressBound gives the worst-case size, so the frame fits even when the text does not
  // shrink.
  std::string frame(ZSTD_compressBound(text.size()), '\0');
  const std::size_t n =
      ZSTD_compressCCtx(cctx, frame.data(), frame.size(), text.data(), text.size(), ZSTD_LEVEL);
  // Must come before the resize: on failure n is an error code, not a length.
  if (ZSTD_isError(n))
    throw Error(std::string("A Lighthouse report could not be compressed: ") +
                ZSTD_getErrorName(n) + ".");
  // Cuts off the unused rest of the buffer, which would otherwise be stored as zero bytes after
  // the frame.
  frame.resize(n);
  return frame;
}

}  // namespace zelto::lighthouse

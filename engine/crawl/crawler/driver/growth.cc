// Growth keys, trap flags and growth patterns; see growth.h.
#include "growth.h"

#include <algorithm>

#include "address/groups.h"
#include "address/pattern_search.h"
#include "address/scope.h"
#include "address/url.h"
#include "core/text.h"

namespace zelto::crawl {

const std::vector<std::string> STUB_FOLDERS = {"wp-content", "assets", "static",  "media",  "_next",
                                               "sites",      "files",  "uploads", "images", "img"};

// Only the last suffix counts: "app.min.js" gives "js" and "a.woff2" gives "woff2". Digits alone
// qualify too, so "photo.2024" gives "2024".
const Regex GROW_EXT(R"(\.([a-z0-9]{2,5})$)", Regex::IGNORECASE);

namespace {

constexpr std::string_view kIgnoreCase = "(?i)";

// A trap whose text begins with "(?i)" is compiled without that prefix,
// ignoring case.
Trap trap(std::string flag, std::string text) {
  // body is a view into text, so text may be moved away only once the pattern has been compiled.
  // The stored text keeps its "(?i)", because grow_pattern hands it out as a complete pattern of
  // its own.
  std::string_view body = text;
  unsigned flags = Regex::NONE;
  if (body.starts_with(kIgnoreCase)) {
    body.remove_prefix(kIgnoreCase.size());
    flags = Regex::IGNORECASE;
  }
  Regex compiled(body, flags);
  return {std::move(flag), std::move(compiled), std::move(text)};
}

}  // namespace

// "repeating": one segment three times, the three within one stretch
// without "?" or "#": /a/b/a/c/a, but not /a/ab/a or /A/a/a.
// "calendar": a date-like query key, or /YYYY/MM or /YYYY-MM after a "/".
// "session": a session identifier key.
const std::vector<Trap> TRAPS = {
    trap("repeating", R"((/[^/?#]+)(?=[/?#]|$)(?:[^?#]*?\1(?=[/?#]|$)){2})"),
    trap("calendar", R"((?i)[?&](?:date|day|month|year|week|cal|calendar|start_?date|end_?date)=)"
                     R"(|/(?:19|20)\d\d[/-](?:0?[1-9]|1[0-2])(?:[/-]|$))"),
    trap("session", R"((?i)[?&;](?:sid|sessid|sessionid|session_id|phpsessid|jsessionid)=)"),
};

namespace {

// The limits differ in kind: depth 10 is already "deep", while "long" starts at 301 code points
// and "parameters" at three query pieces.
constexpr std::string_view kHostPrefix = "^https?://[^/]+";
constexpr long long kDeepFrom = 10;
constexpr std::size_t kLongAbove = 300;
constexpr std::size_t kMoreParametersThan = 2;

bool is_stub(std::string_view folder) {
  std::string lowered = lower(folder);
  return std::find(STUB_FOLDERS.begin(), STUB_FOLDERS.end(), lowered) != STUB_FOLDERS.end();
}

// Null for a word that is not in TRAPS. grow_pattern dereferences the result unchecked, so the
// words it asks for must stay in that table.
const Trap* find_trap(std::string_view flag) {
  for (const Trap& t : TRAPS)
    if (t.flag == flag) return &t;
  return nullptr;
}

// A page key: "*" matches one segment, "{n}" a number, the rest literally.
std::string page_pattern(std::string_view key) {
  std::string out;
  std::string run;
  auto flush = [&] {
    out += regex_escape(run);
    run.clear();
  };
  for (std::size_t i = 0; i < key.size();) {
    if (key[i] == '*') {
      flush();
      out += "[^/]+";
      i += 1;
    } else if (key.substr(i).starts_with("{n}")) {
      flush();
      out += R"(\d+)";
      i += 3;
    } else {
      run += key[i++];
    }
  }
  // Writes the literal tail after the last wildcard, or the whole key when it has none.
  flush();
  return out;
}

}  // namespace

std::string grow_key(std::string_view u, std::string_view kind) {
  return grow_key(Address{std::string(u), split_url(u)}, kind);
}

std::string grow_key(const Address& a, std::string_view kind) {
  const SplitUrl& parts = a.parts;
  if (kind == "html") return address_group(parts);
  std::vector<std::string_view> segments = path_segments(parts.path);
  std::size_t folders = segments.size() >= 2 ? segments.size() - 1 : 0;
  std::size_t keep = 1;
  if (folders >= 2 && (code_points(segments[0]) <= 2 || is_stub(segments[0]))) keep = 2;
  std::string key = "/";
  for (std::size_t i = 0; i < std::min(keep, folders); ++i) {
    key.append(segments[i]);
    key += '/';
  }
  key += '*';
  if (!segments.empty())
    if (auto m = GROW_EXT.search(segments.back())) key += "." + lower(m->group(1));
  return key;
}

std::set<std::string> grow_flags(std::string_view u, long long depth, bool page) {
  return grow_flags(Address{std::string(u), split_url(u)}, depth, page);
}

std::set<std::string> grow_flags(const Address& a, long long depth, bool page) {
  const std::string& u = a.text;
  const SplitUrl& parts = a.parts;
  std::set<std::string> flags;
  // A file is not tested for "calendar": /uploads/2024/05/a.jpg would match that pattern merely by
  // lying in a dated folder.
  for (const Trap& t : TRAPS)
    if ((page || t.flag != "calendar") && pattern_found(t.pattern, u)) flags.insert(t.flag);
  if (!page) return flags;
  if (query_pieces(parts.query) > kMoreParametersThan) flags.insert("parameters");
  if (depth >= kDeepFrom) flags.insert("deep");
  if (code_points(u) > kLongAbove) flags.insert("long");
  return flags;
}

std::string grow_pattern(std::string_view key, std::string_view kind,
                         const std::set<std::string>& flags) {
  // "repeating" is looked up first and wins when both flags are set. The key and kind then play no
  // part in the result.
  for (std::string_view flag : {"repeating", "session"})
    if (flags.contains(std::string(flag))) return find_trap(flag)->text;
  std::string out(kHostPrefix);
  if (kind != "html") {
    std::size_t star = key.rfind('*');
    std::string_view before = star == std::string_view::npos ? "" : key.substr(0, star);
    std::string_view after = star == std::string_view::npos ? key : key.substr(star + 1);
    out += regex_escape(before);
    if (!after.empty()) out += ".*" + regex_escape(after) + R"((?:\?|$))";
    return out;
  }
  std::string_view rest = key;
  // A key ending in "?" stands for addresses with a query. The mark is taken off before the path
  // is translated and comes back as a required literal "?", as it also does for the "parameters"
  // flag.
  bool query = rest.ends_with('?');
  while (rest.ends_with('?')) rest.remove_suffix(1);
  out += page_pattern(rest);
  out += query || flags.contains("parameters") ? R"(\?)" : "(?:[?#]|$)";
  return out;
}

}  // namespace zelto::crawl

/*
 * Sorts an address into a kind and subkind by pattern tests on its path, query and full text.
 * Addresses of kind "html" run through a fixed order of tests where the first match wins; others
 * are judged by file extension, with a media handler pattern as fallback. classify() and folder()
 * split the address and pass the parts on to classify_parts() and folder_of_path(), which callers
 * holding a split use directly.
 */
#include "classify.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "core/text.h"
#include "core/url_split.h"

namespace zelto::acct {

const std::vector<std::string> ORDER = {"pages", "params", "broken", "trap", "images",
                                        "files", "docs",   "media",  "other"};
const std::set<std::string> IMAGES = {"jpg",  "jpeg", "jfif", "jpe", "png", "gif",  "webp",
                                      "avif", "svg",  "ico",  "bmp", "tif", "tiff", "heic"};
const std::set<std::string> FILES = {"css", "js",  "mjs", "woff", "woff2",
                                     "ttf", "otf", "eot", "map",  "json"};
const std::set<std::string> DOCS = {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx",
                                    "csv", "txt", "zip",  "rtf", "odt",  "ods"};
const std::set<std::string> MEDIA = {"mp4", "webm", "mov", "m4v", "mp3",
                                     "wav", "ogg",  "m4a", "avi"};

const Regex EXT(R"(\.([a-z0-9]{2,5})$)", Regex::IGNORECASE);
// Matches a handler extension or a last segment without a dot: "/-/media/a/logo" matches,
// "/-/media/logo" does not, as the pattern wants one more "/" before the name.
const Regex CMS_MEDIA(R"(/[-~]/media/[^?#]*?(\.(ashx|aspx|axd)|/[^./?#]+)$)", Regex::IGNORECASE);
const Regex SPACE_END(R"((?:%20|\s)+(?:/|$))");
// "%2520" is "%20" with its percent sign encoded a second time.
const Regex DOUBLE_ENC(R"(%25[0-9a-fA-F]{2})");
const Regex SESSION(R"([?&;](?:sid|sessid|sessionid|session_id|phpsessid|jsessionid)=)",
                    Regex::IGNORECASE);
// Needs the same whole segment three times, not necessarily in a row: "/a/b/a/c/a" matches, "/a/a"
// does not. The lookaheads keep "/ab" from counting as "/a".
const Regex REPEAT(R"((/[^/?#]+)(?=[/?#]|$)(?:[^?#]*?\1(?=[/?#]|$)){2})");
// The name must start the query or follow "&", so "update=" is not taken for "date=".
const Regex CAL_QUERY(R"((?:^|&)(?:date|day|month|year|week|cal|calendar|start_?date|end_?date)=)",
                      Regex::IGNORECASE);
const Regex ASSET_ROOT(R"(/(-/media|~/media|wp-content|assets|static|_next|uploads)/)",
                       Regex::IGNORECASE);

namespace {

// SPACE_END's run of spaces makes every start in a long run of spaces try
// the whole run (quadratic in the run). One space right before "/" or the
// end is there exactly when such a run is, so classify searches for that.
const Regex SPACE_BEFORE_END(R"((?:%20|\s)(?:/|$))");

std::string depth_band(long long d) {
  if (d <= 3) return "0-3";
  if (d < DEEP) return "4-9";
  if (d < 20) return "10-19";
  return "20+";
}

// Gives the same text for the same names in any order: "b=2&A=1;a=3" becomes "a&b". A query
// without names, such as "&&", gives "?".
std::string name_set(std::string_view query) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find_first_of("&;", start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(start, end - start);
    if (!piece.empty()) names.push_back(lower(piece.substr(0, piece.find('='))));
    start = end + 1;
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) joined += '&';
    joined += names[i];
  }
  // Cuts by code points, not bytes, so a multibyte character is not split.
  if (code_points(joined) > 80) joined = from_u32(to_u32(joined).substr(0, 80));
  return joined.empty() ? "?" : joined;
}

bool repeats(std::string_view path) {
  // The pattern's "$" must still mean the end of the path, so a cut path
  // ends at a segment border.
  if (path.size() > REPEAT_SPAN) {
    path = path.substr(0, REPEAT_SPAN);
    auto slash = path.rfind('/');
    // Drops the segment the cut may have split, whose remaining part could otherwise pass for a
    // repeat. With no "/" left the path becomes empty and does not match.
    path = path.substr(0, slash == std::string_view::npos ? 0 : slash);
  }
  return REPEAT.test(path);
}

std::pair<std::string, std::string> resource(std::string_view path) {
  auto m = EXT.search(path);
  std::string ext = m ? lower(m->group(1)) : std::string();
  std::string kind = IMAGES.count(ext)  ? "images"
                     : FILES.count(ext) ? "files"
                     : DOCS.count(ext)  ? "docs"
                     : MEDIA.count(ext) ? "media"
                                        : "other";
  // Tried only when the extension decided nothing, so "/-/media/a/logo.png" stays "png".
  if (kind == "other" && CMS_MEDIA.test(path)) return {"images", "media handler"};
  return {kind, ext.empty() ? "none" : ext};
}

}  // namespace

std::pair<std::string, std::string> classify_parts(std::string_view u, std::string_view path,
                                                   std::string_view query, std::string_view kind,
                                                   long long depth) {
  if (kind != "html") return resource(path);
  // The order matters: "/a//b?date=1" is broken, not a calendar trap, and a query reaches "params"
  // only when no trap pattern matched.
  if (SPACE_BEFORE_END.test(path)) return {"broken", "space"};
  if (path.find("//") != std::string_view::npos) return {"broken", "slash"};
  if (DOUBLE_ENC.test(path)) return {"broken", "encoded"};
  // Tested on the whole address because ";jsessionid=" can stand in the path.
  if (SESSION.test(u)) return {"trap", "session"};
  if (repeats(path)) return {"trap", "repeating"};
  if (!query.empty() && CAL_QUERY.test(query)) return {"trap", "calendar"};
  if (!query.empty()) return {"params", name_set(query)};
  return {"pages", depth_band(depth)};
}

std::pair<std::string, std::string> classify(std::string_view u, std::string_view kind,
                                             long long depth) {
  UrlSplit s = url_split(u);
  return classify_parts(u, s.path, s.query, kind, depth);
}

std::string folder_of_path(std::string_view path) {
  static const std::set<std::string> two = {"wp-content", "assets", "static",  "media",  "_next",
                                            "sites",      "files",  "uploads", "images", "img"};
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) pieces.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  // The last piece goes even when the path ends in "/", as empty pieces were skipped: "/en/blog/"
  // gives "/en/".
  if (!pieces.empty()) pieces.pop_back();
  if (pieces.empty()) return "/";
  std::size_t take = 1;
  // A short first segment (such as a language code) or a common asset folder says little alone, so
  // the next one is added: "/images/a/b/x.png" gives "/images/a/", but "/blog/2024/post" gives
  // "/blog/".
  if (pieces.size() >= 2 && (code_points(pieces[0]) <= 2 || two.count(lower(pieces[0])) > 0))
    take = 2;
  std::string out = "/";
  for (std::size_t i = 0; i < take; ++i) (out += pieces[i]) += '/';
  return out;
}

std::string folder(std::string_view u) {
  return folder_of_path(url_split(u).path);
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  std::int32_t i = 0, n = static_cast<std::int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(s.data(), i, n, c);
    // U8_NEXT sets c negative for malformed UTF-8, which makes the answer false.
    if (c < 0 || u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return false;
  }
  return true;
}

}  // namespace zelto::acct

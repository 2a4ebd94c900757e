// Escaping and formatting of the values the report prints.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "core/files.h"
#include "core/numbers.h"
#include "core/text.h"
#include "report.h"

namespace zelto::report {

namespace {

// Image types by lower-case file extension.
struct TypeRow {
  std::string_view ext, type;
};
// The rows that are not images matter too: they let type_of answer "text/plain" or
// "application/pdf", which logo_uri turns away, where an extension not listed would come back as
// "image/png".
constexpr TypeRow IMAGE_TYPES[] = {
    {".png", "image/png"},   {".jpg", "image/jpeg"},      {".jpeg", "image/jpeg"},
    {".jpe", "image/jpeg"},  {".gif", "image/gif"},       {".svg", "image/svg+xml"},
    {".webp", "image/webp"}, {".bmp", "image/bmp"},       {".ico", "image/vnd.microsoft.icon"},
    {".tif", "image/tiff"},  {".tiff", "image/tiff"},     {".avif", "image/avif"},
    {".heic", "image/heic"}, {".txt", "text/plain"},      {".html", "text/html"},
    {".htm", "text/html"},   {".pdf", "application/pdf"}, {".json", "application/json"},
    {".css", "text/css"},    {".js", "text/javascript"},  {".zip", "application/zip"}};

// Tries the extension as written, then in lower case, so "logo.PNG" matches on the second round.
// No match, or no extension, gives "image/png".
std::string type_of(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  for (const std::string& e : {ext, ascii_lower(ext)}) {
    for (const auto& row : IMAGE_TYPES) {
      if (row.ext == e) return std::string(row.type);
    }
  }
  return "image/png";
}

std::string base64(std::string_view bytes) {
  static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts keep bytes from 0x80 up from being sign-extended, which would push the index v >>
    // 18 past the alphabet. "Man" becomes 0x4D616E and prints "TWFu".
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                 (unsigned char)bytes[i + 2];
    out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], A[v & 63]};
  }
  // One byte left over fills two characters and two bytes fill three, padded with "=" to four: "M"
  // gives "TQ==".
  if (i + 1 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16;
    out += {A[v >> 18], A[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += {A[v >> 18], A[(v >> 12) & 63], A[(v >> 6) & 63], '='};
  }
  return out;
}

// The address without fragment and query, so "/p?x=1#top" and "/p" share a key; examples uses it
// to tell pages apart.
std::string key_of(const std::string& url) {
  std::string k = url.substr(0, url.find('#'));
  return k.substr(0, k.find('?'));
}

}  // namespace

// False for a null pointer, null, false, zero, empty text and an empty array or object. The text
// "0" counts as set.
bool is_set(const Json* v) {
  if (v == nullptr || v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>() != 0;
  if (v->is_number_float()) return v->get<double>() != 0.0;
  if (v->is_string()) return !v->get_ref<const std::string&>().empty();
  return !v->empty();
}

std::string text_form(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "None";
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_float()) return float_repr(v.get<double>());
  return dumps(v);
}

std::string E(std::string_view s) {
  return html_escape(s);
}

// Null prints as nothing here, where text_form would give "None". The view of text_form's
// temporary holds until the full expression ends, so E reads it in time.
std::string E(const Json& v) {
  return v.is_null() ? std::string() : E(std::string_view(text_form(v)));
}

// Whole numbers get thousands separators and booleans print as 1 or 0; the rest takes text_form's
// wording. Nothing is escaped here.
std::string fmt(const Json& v) {
  if (v.is_boolean()) return v.get<bool>() ? "1" : "0";
  if (v.is_number_integer()) return format_thousands(v.get<std::int64_t>());
  if (v.is_number_unsigned())
    return format_thousands(static_cast<std::int64_t>(v.get<std::uint64_t>()));
  return text_form(v);
}

// The ends are kept honest: 1 of 1000 prints "<1%" and 999 of 1000 ">99%", so "0%" means none and
// "100%" is not printed for a part. Halves round to even: 1 of 8 is 12.5 and prints "12%". A zero
// total prints nothing.
std::string pct(double a, double b) {
  if (b == 0) return "";
  double q = a / b;
  if (a != 0 && q < 0.01) return "<1%";
  double r = round_half_even(q * 100);
  if (a < b && r == 100) return ">99%";
  return std::to_string(static_cast<long long>(r)) + "%";
}

// Counts code points, not bytes, so a cut can't split a UTF-8 sequence. With most = 60, a longer
// path keeps its first 34 and last 24 around the ellipsis, 59 in all. most must be at least 26, as
// the subtraction is unsigned.
std::string short_path(std::string_view p, std::size_t most) {
  std::u32string u = to_u32(p);
  if (u.size() <= most) return std::string(p);
  std::u32string head = u.substr(0, most - 26), tail = u.substr(u.size() - 24);
  return from_u32(head) + "\u2026" + from_u32(tail);
}

// Picks one address per page first, those without a query ahead, then fills up in the given order.
// With n = 3, "/a?x=1", "/a", "/b?y=2", "/a?x=2" gives "/a", "/b?y=2", "/a?x=1". The views
// returned point into the caller's strings, which must outlive them.
std::vector<std::string_view> examples(const std::vector<std::string_view>& urls, std::size_t n) {
  std::vector<std::string_view> order(urls);
  std::stable_partition(order.begin(), order.end(),
                        [](std::string_view u) { return u.find('?') == std::string_view::npos; });
  std::vector<std::string_view> picks;
  std::set<std::string> keys;
  for (const auto& u : order) {
    if (picks.size() >= n) return picks;
    if (keys.insert(key_of(std::string(u))).second) picks.push_back(u);
  }
  if (picks.size() >= n) return picks;
  std::set<std::string_view> taken(picks.begin(), picks.end());
  for (const auto& u : urls) {
    if (picks.size() >= n) break;
    if (!taken.count(u)) picks.push_back(u);
  }
  return picks;
}

std::vector<std::string> examples(const std::vector<std::string>& urls, std::size_t n) {
  std::vector<std::string_view> views(urls.begin(), urls.end());
  std::vector<std::string> out;
  for (std::string_view u : examples(views, n)) out.emplace_back(u);
  return out;
}

// Gives "" for whatever can't be embedded, so a bad logo setting leaves the report without a logo
// instead of stopping it there.
std::string logo_uri(const Json& path) {
  if (!is_set(&path) || !path.is_string()) return "";
  std::filesystem::path file(path.get<std::string>());
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return "";
  std::string type = type_of(file);
  if (type.rfind("image/", 0) != 0) return "";
  // The size is checked before read_file, so an oversized file is never loaded; a size that can't
  // be read counts as a refusal.
  if (std::filesystem::file_size(file, ec) > MAX_LOGO_BYTES || ec) return "";
  return "data:" + type + ";base64," + base64(read_file(file));
}

std::string path_of(std::string_view url) {
  std::size_t start = 0;
  if (url.rfind("http://", 0) == 0) {
    start = 7;
  } else if (url.rfind("https://", 0) == 0) {
    start = 8;
  } else {
    return std::string(url);
  }
  std::size_t slash = url.find('/', start);
  // The host needs one character at least, as "[^/]+" does.
  if (slash == start) return std::string(url);
  std::string rest = slash == std::string_view::npos ? "" : std::string(url.substr(slash));
  return rest.empty() ? "/" : rest;
}

// 3 of 12 gives a width of 25.0%, and a zero total gives 0. cls goes into the markup unescaped, so
// it must be a plain class word.
std::string bar(double v, double of, std::string_view cls) {
  double w = of != 0 ? v / of * 100 : 0;
  return "<span class=\"bar " + std::string(cls) + "\"><i style=\"width:" + format_fixed(w, 1) +
         "%\"></i></span>";
}

}  // namespace zelto::report

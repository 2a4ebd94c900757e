// Exact duplicates: technical duplicates (DU-002), pages with the same text
// (DU-003) and query parameters in another order (DU-012).
#include <algorithm>

#include "audit/base/key_groups.h"
#include "core/regex.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "duplicates.h"
#include "facts_table.h"
#include "pages.h"

namespace zelto::checks::duplicates {

namespace {

constexpr std::size_t kOthersLength = 120;
// The $ ties ref, source and sid to the end of a name, so a parameter called "reference" or "side"
// stays in the key.
const Regex TRACKING("(utm_|gclid|fbclid|ref$|source$|sessionid|sid$)", Regex::IGNORECASE);
const std::string TECH_BASIS =
    "raw HTML (canonical, og:url, nonce and the page's own address left out)";

// Gives -1 for anything but a hex digit, which decode() tests before it combines two digits.
int hex_value(char h) {
  if (h >= '0' && h <= '9') return h - '0';
  if (h >= 'a' && h <= 'f') return h - 'a' + 10;
  if (h >= 'A' && h <= 'F') return h - 'A' + 10;
  return -1;
}

// Reads form encoding: "a+b%21" becomes "a b!". An escape that is cut short or not hex, such as
// "%4" or "%zz", stays as written. UTF-8 is repaired only at the end, because one character may be
// spread over several escapes.
std::string decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 &&
               hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return repair_utf8(out);
}

// The addresses of a group's pages.
std::vector<std::string> urls_of(const Pages& pages, const std::vector<std::uint32_t>& group) {
  std::vector<std::string> out;
  out.reserve(group.size());
  for (std::uint32_t p : group) out.push_back(pages.url(p));
  return out;
}

// A key of parts joined (see add_part).
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string key;
  for (auto part : parts) add_part(key, part);
  return key;
}

// The count goes in first, so that the pairs cannot run into a part added after them, such as the
// print in du002().
void add_pairs(std::string& key, const std::vector<std::pair<std::string, std::string>>& pairs) {
  add_part(key, std::to_string(pairs.size()));
  for (const auto& [name, value] : pairs) {
    add_part(key, name);
    add_part(key, value);
  }
}

struct Parts {
  std::string authority, path, query;
};
// An address that cannot be split becomes the authority as a whole, so the caller still gets
// something to compare instead of an exception.
Parts parts(const std::string& u) {
  try {
    auto s = crawl::split_url(u);
    return {s.authority, s.path, s.query};
  } catch (const Error&) {
    return {u, "", ""};
  }
}

}  // namespace

// Splits at each "&" and then at the first "=", so "a=b=c" gives the value "b=c". With keep_empty,
// "a=1&&b" gives (a, 1) and (b, empty); without it only (a, 1) remains. Pairs keep the order and
// the repeats of the query.
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view query,
                                                            bool keep_empty) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  // The last piece sets start to one past the size, which ends the loop; an empty query or a
  // closing "&" only yields an empty piece, which is skipped.
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view piece = query.substr(start, amp - start);
    start = amp + 1;
    if (piece.empty()) continue;
    std::size_t eq = piece.find('=');
    std::string name = decode(piece.substr(0, eq));
    std::string value = eq == std::string_view::npos ? "" : decode(piece.substr(eq + 1));
    if (!keep_empty && value.empty()) continue;
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

std::string others(const std::vector<std::string>& members, const std::string& self) {
  // Joined only as far as the cut: the members past it change nothing of
  // what is shown (a group can hold thousands of pages).
  std::string joined;
  bool first = true;
  for (const auto& m : members) {
    if (m == self) continue;
    // Measured before m is added, so the text may overshoot and is cut below. With members of 50
    // characters it grows to 50, 102 and 154, then stops and is cut to 120. Lengths are counted in
    // code points, so the cut never splits a UTF-8 sequence.
    if (to_u32(joined).size() > kOthersLength) break;
    joined += (first ? "" : ", ") + m;
    first = false;
  }
  std::u32string w = to_u32(joined);
  if (w.size() <= kOthersLength) return joined;
  return from_u32(std::u32string_view(w).substr(0, kOthersLength));
}

Final du002(Crawl& c, const Pages& pages, const FactsTable& F) {
  const std::size_t n = pages.size();
  // Throws before any grouping when a page kept no facts, so the check fails instead of passing
  // over that page.
  for (std::size_t p = 0; p < n; ++p) F.need(p);
  auto groups = key_groups(n, [&](std::uint32_t p) -> std::optional<std::string> {
    const std::string& u = pages.url(p);
    const Print* tech = F.tech(p);
    std::string print = tech ? hex_of(*tech) : "";
    // A page without a technical print is compared by the hash of its response body; with neither
    // it gets no key.
    if (print.empty()) {
      const Response* r = c.response(u);
      print = r ? r->body_hash.str() : "";
    }
    if (print.empty()) return std::nullopt;
    Parts s = parts(u);
    std::string host = lower(s.authority);
    if (host.starts_with("www.")) host = host.substr(4);
    std::string path = lower(s.path);
    while (!path.empty() && path.back() == '/') path.pop_back();
    // The root path has just lost its only slash; this puts it back and gives an address without a
    // path the same key.
    if (path.empty()) path = "/";
    auto params = form_pairs(s.query, false);
    std::erase_if(params, [](const auto& kv) { return TRACKING.match(kv.first).has_value(); });
    // Sorted by name, then value, so the order in the address plays no part in the key.
    std::sort(params.begin(), params.end());
    std::string key = joined({host, path});
    add_pairs(key, params);
    add_part(key, print);
    return key;
  });
  Final out{{}, static_cast<std::int64_t>(n), 0, TECH_BASIS};
  // Each finding stands on the pages of its group (as for the checks
  // below): a page not read touches only the group it would have joined.
  out.named = true;
  for (const auto& g : groups) {
    auto us = urls_of(pages, g);
    for (const auto& u : us)
      out.findings.push_back({u, "same content as " + others(us, u), std::nullopt});
    // Moved only now, since others() reads the whole list for each finding above.
    out.groups.push_back(std::move(us));
  }
  return out;
}

// A page with a document but no words counts as judged yet gets no key; otherwise all wordless
// pages would share the print of the empty text. The prints are taken from lower-cased text, so
// letter case makes no difference.
Final du003(const Pages& pages, const FactsTable& F) {
  const std::size_t n = pages.size();
  std::int64_t judged = 0;
  for (std::size_t p = 0; p < n; ++p) {
    F.need(p);
    if (F.has_doc(p)) ++judged;
  }
  auto groups = key_groups(n, [&](std::uint32_t p) -> std::optional<std::string> {
    if (!F.has_doc(p) || !F.words(p)) return std::nullopt;
    const Print& t = F.text(p);
    // The print's raw bytes serve as the key; the length is passed because a zero byte may stand
    // among them.
    return std::string(reinterpret_cast<const char*>(t.data()), t.size());
  });
  Final out{{}, judged, static_cast<std::int64_t>(n) - judged, "raw HTML"};
  out.named = true;
  for (const auto& g : groups) {
    auto us = urls_of(pages, g);
    // Counts the whole group even where others() cuts the list: four pages give "3 other HTML
    // pages".
    std::string head = "same text as " + std::to_string(us.size() - 1) + " other HTML page" +
                       (us.size() == 2 ? "" : "s") + ": ";
    for (const auto& u : us) out.findings.push_back({u, head + others(us, u), std::nullopt});
    out.groups.push_back(std::move(us));
  }
  return out;
}

// Looks at addresses alone, never at content. Unlike du002() it keeps letter case, tracking
// parameters and empty values, so "b=2&a=1" matches "a=1&b=2" but not "A=1&b=2".
Final du012(const Pages& pages) {
  const std::size_t n = pages.size();
  auto groups = key_groups(n, [&](std::uint32_t p) -> std::optional<std::string> {
    Parts s = parts(pages.url(p));
    auto params = form_pairs(s.query, true);
    // Fewer than two pairs have no other order.
    if (params.size() < 2) return std::nullopt;
    std::sort(params.begin(), params.end());
    std::string key = joined({s.authority, s.path});
    add_pairs(key, params);
    return key;
  });
  Final out{{}, static_cast<std::int64_t>(n), 0, "URLs"};
  out.named = true;
  for (const auto& g : groups) {
    auto us = urls_of(pages, g);
    for (const auto& u : us)
      out.findings.push_back(
          {u, "same parameters in another order as " + others(us, u), std::nullopt});
    out.groups.push_back(std::move(us));
  }
  return out;
}

}  // namespace zelto::checks::duplicates

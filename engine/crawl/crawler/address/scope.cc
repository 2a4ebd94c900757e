// The scope test `wanted` and the table of skippable file kinds.
#include "address/scope.h"

#include "address/pattern_search.h"
#include "address/rewrite.h"
#include "common/crawl_options.h"
#include "core/text.h"

namespace zelto::crawl {

// "$" is the end of the address; the /-/media/ and /~/media/ branch finds
// media-library images served without an extension (Sitecore and alike).
const std::vector<FileKind> FILE_KIND = {
    {"images", Regex(R"(\.(png|jpe?g|jfif|jpe|gif|webp|avif|svg|ico|bmp|tiff?|heic)(\?|$))"
                     R"(|/[-~]/media/[^?#]*?(\.(ashx|aspx|axd)|/[^./?#]+)(\?|$))",
                     Regex::IGNORECASE)},
    {"js", Regex(R"(\.m?js(\?|$))", Regex::IGNORECASE)},
    {"pdf", Regex(R"(\.pdf(\?|$))", Regex::IGNORECASE)},
};

// Bound by position, so the images row must stay first, and this line must stay below the table
// for it to be built already.
const Regex& IMG_RX = FILE_KIND[0].pattern;

namespace {

// The query pieces of an address: those after its first "?".
long long address_query_pieces(std::string_view address) {
  // Only the first "?" opens the query; later ones are part of a piece.
  std::size_t question = address.find('?');
  if (question == std::string_view::npos) return 0;
  return static_cast<long long>(query_pieces(address.substr(question + 1)));
}

bool any_found(const std::vector<Pattern>& patterns, std::string_view address) {
  for (const Pattern& p : patterns)
    if (pattern_found(p, address)) return true;
  return false;
}

}  // namespace

std::size_t query_pieces(std::string_view query) {
  std::size_t count = 0;
  std::size_t start = 0;
  // The "<=" allows a last round on an empty rest: after "a&" start equals the size, and the empty
  // piece is not counted.
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    std::size_t end = amp == std::string_view::npos ? query.size() : amp;
    if (end > start) ++count;
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return count;
}

const Regex* file_kind_pattern(std::string_view name) {
  for (const FileKind& row : FILE_KIND)
    if (row.name == name) return &row.pattern;
  return nullptr;
}

std::string scoped_address(std::string_view u, std::string_view kind) {
  const CrawlOptions& o = OPTS;
  bool page = kind == "html";
  std::string address(u);
  // The query goes before the rewrite, so rules never see it, and folding comes last, so capitals
  // brought in by a replacement are lowered too. With both options on and no rules, "/Shop?ID=3"
  // becomes "/Shop", then "/shop".
  if (o.drop_params && page) {
    std::size_t question = address.find('?');
    if (question != std::string::npos) address.resize(question);
  }
  if (page) {
    if (!o.rewrite.empty()) address = rewrite_address(address);
    if (o.lower) address = fold_case(address);
  }
  return address;
}

// The first failing test names the reason, so the order of tests decides what is reported. A limit
// of 0 switches its test off.
std::string_view scope_refusal(std::string_view address, std::string_view kind, long long depth) {
  const CrawlOptions& o = OPTS;
  bool page = kind == "html";
  if (depth <= 0) return "";
  // Length is measured in characters, not bytes, so a non-ASCII letter counts once.
  if (o.max_url_len && static_cast<long long>(code_points(address)) > o.max_url_len)
    return "url length";
  if (o.max_query && address_query_pieces(address) > o.max_query) return "query";
  if (o.max_depth && depth > o.max_depth) return "depth";
  // Include patterns bind pages only, while exclude patterns also apply to resources and win over
  // an include match.
  if (page && !o.include.empty() && !any_found(o.include, address)) return "not included";
  if (any_found(o.exclude, address)) return "excluded";
  if (kind == "resource" && !o.skip.empty())
    for (const FileKind& row : FILE_KIND)
      if (o.skip.contains(row.name) && pattern_found(row.pattern, address)) return "skip";
  return "";
}

// Limits and patterns are tested on the scoped form, not on the address as found: with
// lower-casing on, the page "/Shop" is matched as "/shop".
std::optional<std::string> wanted(std::string_view u, std::string_view kind, long long depth) {
  std::string address = scoped_address(u, kind);
  if (!scope_refusal(address, kind, depth).empty()) return std::nullopt;
  return address;
}

}  // namespace zelto::crawl

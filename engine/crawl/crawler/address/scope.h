// The scope test: whether a found address enters the crawl queue, and in
// what shape (query dropped, rewritten, lower-cased), by the options of
// the running crawl (OPTS).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/regex.h"

namespace zelto::crawl {

// A kind of resource file the user can skip, with the pattern that
// recognises its addresses (searched anywhere, letter case ignored).
struct FileKind {
  std::string name;
  Regex pattern;
};

// "images", "js", "pdf", in this order.
extern const std::vector<FileKind> FILE_KIND;

// The crawler's image pattern: the "images" row of FILE_KIND.
extern const Regex& IMG_RX;

// The pattern of a FILE_KIND row, or nullptr for a kind without one ("css").
const Regex* file_kind_pattern(std::string_view name);

// The non-empty "&"-separated pieces of a query ("a=1&&b" has two): what
// the query-length limit and the endless-parameters trap count.
std::size_t query_pieces(std::string_view query);

// The shape a found address is queued in: the query dropped (pages, with
// --drop-params), rewritten and lower-cased (pages).
std::string scoped_address(std::string_view u, std::string_view kind);

// Why a scoped address stays out of the queue ("url length", "query",
// "depth", "not included", "excluded" or "skip"), or "" when it may enter.
std::string_view scope_refusal(std::string_view address, std::string_view kind, long long depth);

// The address to queue, or nullopt when it is out of scope. kind is "html"
// for pages and "resource" for their files; at depth 0 or below no limit
// or pattern applies.
std::optional<std::string> wanted(std::string_view u, std::string_view kind, long long depth);

}  // namespace zelto::crawl

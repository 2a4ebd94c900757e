// Reading one sitemap file: gzip recognised by its magic bytes and
// decompressed under a cap, XML urlsets and indexes, RSS/RDF/Atom feeds and
// text files of one URL per line. XML from sites is parsed without network
// access and without expanding entities.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/gzip.h"

namespace zelto::crawl {

// The most bytes of one sitemap that are read (50 MiB and one byte): a
// body or a decompressed file is cut there.
inline constexpr std::size_t MAX_SITEMAP = 52428801;

// Whether the bytes begin with gzip's magic number.
bool is_gzip(std::string_view bytes);

// A sitemap file's gzip body inflated: its first member, at most `cap` bytes
// of it (GzipError when it does not inflate).
Gunzipped gunzip_sitemap(std::string_view b, std::size_t cap = MAX_SITEMAP);

struct Sitemap {
  // "urlset", "index", "feed", "text", "empty" or "unknown".
  std::string kind;
  // The addresses listed, in order, duplicates kept (an index: its sitemaps).
  std::vector<std::string> urls;
  // (address, lastmod as written) for each entry that has a lastmod.
  std::vector<std::pair<std::string, std::string>> lastmods;
  // Empty when the file was read; else why not ("not well-formed XML: …").
  std::string error;
  // How many addresses the file lists, those past `keep` too.
  long long count = 0;
};

// A body cut at the size cap without the entry the cut went through: an XML
// file ends before its last entry that has no closing tag, a text list at
// its last line break. cut_entry_at gives the length kept.
std::string without_cut_entry(std::string_view body);
std::size_t cut_entry_at(std::string_view body);

// Reads a (decompressed) sitemap body as a stream, keeping the first `keep`
// addresses (and their lastmods) and counting all. Never throws for bad
// input.
Sitemap parse_sitemap(std::string_view body, std::string_view url = "",
                      std::size_t keep = static_cast<std::size_t>(-1));

// The <loc> texts of a urlset or sitemap index, in order.
std::vector<std::string> locs_of(std::string_view xml);
// The (loc, lastmod) pairs of its entries that have a lastmod.
std::vector<std::pair<std::string, std::string>> lastmods_of(std::string_view xml);

// When the answer is an HTML page rather than a sitemap: true, with its
// title (empty when it has none).
bool html_answer(std::string_view content_type, std::string_view body,
                 std::string* title = nullptr);

}  // namespace zelto::crawl

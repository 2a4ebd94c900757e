// The facts of one page that carries a key page's sentences: read, asks
// not to be indexed, names a canonical, links back, sentences shared.
#include <filesystem>

#include "copy_fetch.h"
#include "core/files.h"
#include "core/link_rel.h"
#include "core/regex.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "dataforseo.h"
#include "sources/client/source_names.h"

namespace zelto::dataforseo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view ROBOTS_META =
    "//meta[translate(@name,'ROBOTS','robots')='robots' or "
    "translate(@name,'GOOGLEBOT','googlebot')='googlebot']/@content";
// As the crawl reads a canonical: a rel of the one token canonical.
const std::string CANONICAL = "//link[" + rel_is_xpath("canonical") + "]/@href";
constexpr std::string_view ANCHORS = "//a/@href";
constexpr std::string_view NOINDEX[] = {"noindex", "none"};

std::optional<CopyPage> replay_copy(const fs::path& folder, const std::string& url) {
  fs::path file = folder / ("copy-" + sources::safe(url) + ".html");
  std::string body;
  if (!fs::is_regular_file(file) || !try_read_file(file, body)) return std::nullopt;
  return CopyPage{.body = std::move(body)};
}

bool says_noindex(std::string list) {
  list = lower(list);
  for (char& c : list) c = c == ';' ? ',' : c;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string piece = strip(std::string_view(list).substr(start, comma - start));
    if (auto colon = piece.rfind(':'); colon != std::string::npos) piece = piece.substr(colon + 1);
    piece = strip(piece);
    for (auto d : NOINDEX) {
      if (piece == d) return true;
    }
    start = comma + 1;
  }
  return false;
}

std::string_view without_trailing_slashes(std::string_view u) {
  while (u.ends_with('/')) u.remove_suffix(1);
  return u;
}

}  // namespace

Json copy_facts(const std::string& url, const std::string& original, const sources::Calls& calls,
                const std::vector<std::string>& sents) {
  bool replay = calls.recorded && !calls.recorded->empty();
  auto page = replay ? replay_copy(*calls.recorded, url) : fetch_copy(url);
  if (!page || page->body.empty()) return Json{{"fetched", false}};
  std::optional<crawl::Doc> doc;
  try {
    doc.emplace(
        checks::parse_html(page->body, crawl::html_encoding(page->body, page->content_type)));
  } catch (const std::exception&) {
    return Json{{"fetched", false}};
  }
  auto root = doc->root();
  bool noindex = says_noindex(page->robots);
  for (const auto& v : root.xpath_strings(ROBOTS_META)) noindex = noindex || says_noindex(v);
  auto canon = root.xpath_strings(CANONICAL);
  std::string canonical =
      canon.empty() || canon[0].empty() ? "" : http::resolve_location(url, canon[0]);
  std::string_view want = without_trailing_slashes(original);
  bool links_back = false;
  for (const auto& href : root.xpath_strings(ANCHORS)) {
    if (without_trailing_slashes(href) == want) {
      links_back = true;
      break;
    }
  }
  std::string text = collapse_whitespace(lower(checks::body_text(*doc, false)));
  long long shared = 0;
  for (const auto& s : sents) shared += text.find(s) != std::string::npos ? 1 : 0;
  return Json{{"fetched", true},
              {"noindex", noindex},
              {"canonical", canonical},
              {"links_back", links_back},
              {"shared", shared}};
}

}  // namespace zelto::dataforseo

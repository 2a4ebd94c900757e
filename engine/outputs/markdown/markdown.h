// Pages as Markdown: the main content of every stored HTML page of a crawl
// run (status 200) as one Markdown file with front matter, plus an index
// file "_index.md", written into a folder the caller names. Menus, footers,
// filters, hidden parts and embeds are left out.
//
//   ExportResult r = export_run("/runs/shop_2026-12-18", "/tmp/md");
//   // r.pages files named by file_name, r.skipped pages without a file
//
// Pages are parsed once with the crawler's own HTML parser (libxml2) and
// walked over its tree. Markdown is CommonMark with GFM tables; beyond the
// plain rules this module keeps what it writes readable by such a reader:
//  - a link or image target holding a blank, "<", ">" or a parenthesis is
//    written in angle brackets ("[a](<https://e.com/a b>)");
//  - inline code holding a backtick gets a longer fence ("`` a`b ``");
//  - a bar inside inline code of a table cell is escaped like any other,
//    since a GFM table splits its cells at every bare bar;
//  - only http(s), mailto and tel targets (and relative ones when no base
//    is known) stay; "ftp:", "file:", "vbscript:" and the like give the
//    text alone;
//  - front matter values escape the characters a YAML reader refuses or
//    reads as line breaks (U+007F to U+009F, U+2028, U+2029);
//  - every walk of the tree stops at kMaxDepth levels: such a page fails
//    and is skipped, the process never runs out of stack;
//  - a file name never clashes with a folder of another page ("/a" and
//    "/a.md/b") and no name component passes 255 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/errors.h"
#include "core/name_hash.h"
#include "crawl/crawler/crawler.h"

namespace zelto::markdown {

using crawl::Node;

// How deep the conversion walks nested elements before it gives the page up.
inline constexpr int kMaxDepth = 800;

// A page nested deeper than kMaxDepth; the export skips it.
class DepthError : public Error {
 public:
  using Error::Error;
};

// ---- Page chrome -----------------------------------------------------------

// True when node is page chrome, left out with everything inside it: a
// comment or other non-element is never chrome.
bool chrome(const Node& el);

// ---- Escaping, inline Markdown, blocks, lists and tables --------------------

// t with "\", "`", "*", "_", "[", "]" and "|" each preceded by a backslash.
std::string esc(std::string_view t);

// The converter of one page's content element.
class MD {
 public:
  explicit MD(std::string base) : base(std::move(base)) {}

  // The page's base address; link and image targets resolve against it.
  std::string base;

  // The resolved target of an href or src value, or "" when there is none
  // to write (absent, empty, javascript:, data:, or a scheme that stays out).
  std::string url(const std::optional<std::string>& u) const;
  // The inline Markdown of el's content, without el's own tail.
  std::string inline_(const Node& el);
  // el's inline Markdown on one line: white space collapsed, trimmed; hard
  // breaks "  \n" kept.
  std::string line(const Node& el);
  // Appends the blocks of el's children (and their tails) to out.
  void blocks(const Node& el, std::vector<std::string>& out, bool top_body = false);
  // A "ul" or "ol" as list lines; detaches the lists nested in its items.
  std::string lst(const Node& el, int depth = 0);
  // A "table" as a pipe table, or "" when no row has text.
  std::string table(const Node& el);

 private:
  friend class Deeper;
  int depth_ = 0;
};

// ---- Page to Markdown ------------------------------------------------------

// The facts of a page that its front matter shows; an absent or empty value
// gives no line.
struct PageMeta {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> canonical;
  std::optional<std::int64_t> status;
  std::optional<std::string> fetched;
};

// The content element of a parsed page and whether it is the page's body
// (or the document root), whose own header and footer are then left out.
struct ContentRoot {
  Node el;
  bool top_body = false;
};
ContentRoot content_root(const Node& doc);

// One stored page as a Markdown document: front matter, a title heading
// when the content has no "# " heading of its own, and the content. Throws
// what parsing or conversion throws (an empty body among them).
std::string page_markdown(const std::string& url, std::string_view html_bytes,
                          std::string_view content_type = {},
                          const std::optional<PageMeta>& meta = std::nullopt);

// ---- File names ------------------------------------------------------------

// The lower-cased names given out in one export; folders are held with a
// trailing "/" so that no file takes a folder's name and no folder a file's.
// (NameSet, of core/name_hash.h.)
// A fresh set for one export, already holding "_index.md".
NameSet new_name_set();

// The relative file name of a page ("blog/post.md"), unique in used
// without regard to letter case; adds it (and its folders) to used.
std::string file_name(std::string_view url, NameSet& used);

// ---- The export ------------------------------------------------------------

struct ExportResult {
  std::string folder;
  std::int64_t files = 0;
  std::int64_t pages = 0;
  std::int64_t skipped = 0;
};

// The export result as the command line prints it, one line of JSON.
std::string to_json(const ExportResult& r);

// Writes every stored HTML page of the run folder `run` into `folder`, then
// "_index.md". Only a page's conversion failing is absorbed (counted in
// skipped); every other failure ends the export with its error.
ExportResult export_run(const std::string& run, const std::string& folder);

}  // namespace zelto::markdown

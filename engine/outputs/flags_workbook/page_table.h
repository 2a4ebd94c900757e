// The pages of a run as the workbooks read them: flat columns by page
// place (address order), so a large crawl costs a few bytes a page beside
// its addresses. The page texts stay in the store: the sheets read them
// again, in address order (each_page) or for a few pages (fields_of).
//
//   pack::PageMarks marks;
//   Json d = pack::record(run, {.findings = false, .page_columns = false}, marks);
//   PageTable t = PageTable::take(d, std::move(marks), run);  // d's pages let go of
//   std::uint32_t at = t.find(url);         // PageTable::npos: no page
//   t.each_page([&](std::uint32_t at, const Json& page) { ... });
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/json.h"
#include "outputs/pack/pack.h"

namespace zelto::xlsx {

class PageTable {
 public:
  static constexpr std::uint32_t npos = static_cast<std::uint32_t>(-1);

  // The page entries of d ("pages", as the run pack gives them without their
  // columns, with their marks apart) moved into the table, each let go of
  // once read, and the pages' status, content type and inlinks read from
  // run's store. d's "pages" is an empty list afterwards.
  static PageTable take(Json& d, pack::PageMarks marks, const std::filesystem::path& run);

  std::uint32_t size() const { return static_cast<std::uint32_t>(ends_.size()); }
  std::uint32_t find(std::string_view url) const;
  std::string_view url(std::uint32_t at) const;
  // The page group name ("" for none).
  const std::string& group(std::uint32_t at) const { return groups_[group_[at]]; }
  std::optional<std::int64_t> clicks(std::uint32_t at) const;
  std::int64_t inlinks(std::uint32_t at) const { return inlinks_[at]; }
  // An HTML page that answered 200 (status "200", a content type naming html).
  bool html_200(std::uint32_t at) const { return html_[at]; }
  // The bytes of the page's url, title, description, h1 and canonical.
  std::size_t text_bytes(std::uint32_t at) const { return text_[at]; }
  bool any_clicks() const { return any_clicks_; }

  // The flag counts: Must Fix findings and the others.
  void count_flag(std::uint32_t at, bool must_fix);
  std::uint32_t must_fix(std::uint32_t at) const { return must_fix_[at]; }
  std::uint32_t other_flags(std::uint32_t at) const { return other_[at]; }

  // Every page in address order as the run pack's page entry with its
  // columns (url, status, content_type, size, ms, redirect_to, title,
  // description, canonical, robots, h1, inlinks, depth, render_need,
  // render_why and noindex as the store holds them, then in_sitemap, group and clicks
  // where the entry had them). Only the pages for which want(at) holds are
  // read whole; want empty: every page.
  using PageVisitor = std::function<void(std::uint32_t at, const Json& page)>;
  void each_page(const PageVisitor& fn,
                 const std::function<bool(std::uint32_t)>& want = nullptr) const;

 private:
  std::filesystem::path store_;
  std::string urls_;                  // every address, one after the other
  std::vector<std::uint32_t> ends_;   // where each address ends in urls_
  std::vector<std::uint32_t> slots_;  // place + 1 by a hash of the address; 0 empty
  std::vector<std::string> groups_;   // group names; [0] is ""
  std::vector<std::uint32_t> group_;  // into groups_
  std::vector<std::int64_t> clicks_;  // valid where has_clicks_
  std::vector<bool> has_clicks_;
  std::vector<std::uint8_t> sitemap_;  // 0: no mark, 1: "Yes", 2: "No"
  std::vector<std::uint32_t> inlinks_;
  std::vector<std::uint32_t> text_;
  std::vector<bool> html_;
  std::vector<std::uint32_t> must_fix_, other_;
  bool any_clicks_ = false;

  void add(const Json& page);
  void index();
  void read_facts();
};

}  // namespace zelto::xlsx

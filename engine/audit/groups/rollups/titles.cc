// TE-018B: indexable pages whose title or H1 is missing or shared, without
// regard to letter case, with another indexable page.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "audit/base/key_groups.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "rollups.h"

namespace zelto::checks::rollups_group {
namespace {

constexpr const char* kBasis =
    "titles and H1s of indexable pages (the H1 after rendering when the crawl rendered the page)";

// n: how many pages share the text, 0 when the page has none.
std::string part(const std::string& what, std::uint32_t n) {
  if (n == 0) return "no " + what;
  if (n < 2) return "";
  return what + " shared with " + std::to_string(n - 1) + " other indexable page" +
         (n > 2 ? "s" : "");
}

// How many of the pages share each page's text, by page position (0 for an
// empty text), from the groups of equal texts, each added to `named` as
// the addresses of its pages (a shared text's finding stands on them).
std::vector<std::uint32_t> shared_counts(const std::vector<const std::string*>& urls,
                                         const std::function<std::string(std::size_t)>& text_at,
                                         std::vector<std::vector<std::string>>& named) {
  std::vector<std::uint32_t> counts(urls.size(), 0);
  auto groups = key_groups(urls.size(), [&](std::uint32_t p) -> std::optional<std::string> {
    std::string t = text_at(p);
    if (t.empty()) return std::nullopt;
    counts[p] = 1;
    return t;
  });
  for (const auto& g : groups) {
    std::vector<std::string>& pages = named.emplace_back();
    pages.reserve(g.size());
    for (std::uint32_t p : g) {
      counts[p] = static_cast<std::uint32_t>(g.size());
      pages.push_back(*urls[p]);
    }
  }
  return counts;
}

}  // namespace

std::string h1_of(const crawl::Doc* d) {
  if (!d) return "";
  for (const crawl::Node& h : d->root().xpath("//h1")) {
    auto text = heading_text(h);
    if (text.empty()) {
      for (const auto& alt : h.xpath_strings(".//img/@alt")) {
        auto a = strip(alt);
        if (!a.empty()) text += (text.empty() ? "" : " ") + a;
      }
    }
    if (text.empty()) text = strip(h.get("aria-label"));
    if (!text.empty()) return text;
  }
  return "";
}

Outcome titles_h1s(Crawl& c) {
  const PageList& pages = c.linked_indexable();  // the crawl context's own set
  std::vector<std::string> without_h1;
  for (const auto& url : pages) {
    if (strip(c.page_texts(url).h1).empty()) without_h1.push_back(url);
  }
  Crawl* crawl = &c;
  auto found = c.collect<std::string>(
      [crawl](const std::string& url, const crawl::Doc* d) {
        auto h1 = h1_of(d);
        if (h1.empty() && crawl->rendered().contains(url))
          h1 = h1_of(crawl->rendered_here(url).get());
        return h1;
      },
      without_h1, true);
  return c.later([crawl, found]() -> Outcome {
    const PageList& pages = crawl->linked_indexable();
    std::vector<const std::string*> urls;
    urls.reserve(pages.size());
    for (const auto& url : pages) urls.push_back(&url);
    auto title_at = [&](std::size_t i) { return strip(crawl->page_texts(*urls[i]).title); };
    auto h1_at = [&](std::size_t i) {
      std::string h1 = strip(crawl->page_texts(*urls[i]).h1);
      if (h1.empty()) {
        auto it = found->find(*urls[i]);
        if (it != found->end()) h1 = it->second;
      }
      return h1;
    };
    // A missing title or H1 stands on its own page, a shared one on the
    // pages that share it.
    Final f{{}, static_cast<std::int64_t>(pages.size()), 0, kBasis};
    f.named = true;
    const auto titles = shared_counts(
        urls, [&](std::size_t i) { return lower(title_at(i)); }, f.groups);
    const auto h1s = shared_counts(
        urls, [&](std::size_t i) { return lower(h1_at(i)); }, f.groups);
    for (std::size_t i = 0; i < urls.size(); ++i) {
      std::string evidence;
      for (const auto& p : {part("title", titles[i]), part("H1", h1s[i])})
        if (!p.empty()) evidence += (evidence.empty() ? "" : "; ") + p;
      if (!evidence.empty()) f.findings.push_back({*urls[i], evidence});
    }
    return f;
  });
}

}  // namespace zelto::checks::rollups_group

// TE-018B: indexable pages whose title or H1 is missing or shared, without
// regard to letter case, with another indexable page.
#include <map>
#include <memory>

#include "audit/base/helpers.h"
#include "core/text.h"
#include "crawl/crawler/html/document.h"
#include "rollups.h"

namespace zelto::checks::rollups_group {
namespace {

constexpr const char* kBasis =
    "titles and H1s of indexable pages (the H1 after rendering when the crawl rendered the page)";

std::string part(const std::string& what, const std::string& text,
                 const std::map<std::string, int>& tally) {
  if (text.empty()) return "no " + what;
  int n = tally.at(lower(text));
  if (n < 2) return "";
  return what + " shared with " + std::to_string(n - 1) + " other indexable page" +
         (n > 2 ? "s" : "");
}

}  // namespace

std::string h1_of(const crawl::Doc* d) {
  if (!d) return "";
  for (const crawl::Node& h : d->root().xpath("//h1")) {
    auto text = collapse_whitespace(h.text_content());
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
  const PageList& pages = c.indexable();  // the crawl context's own set
  std::vector<std::string> without_h1;
  for (const auto& url : pages) {
    const Response* r = c.response(url);
    if (!r || strip(r->h1).empty()) without_h1.push_back(url);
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
    const PageList& pages = crawl->indexable();
    std::vector<std::pair<std::string, std::string>> th;  // (title, H1) per page
    std::map<std::string, int> titles, h1s;
    for (const auto& url : pages) {
      const Response* r = crawl->response(url);
      std::string title = r ? strip(r->title) : "", h1 = r ? strip(r->h1) : "";
      if (h1.empty()) {
        auto it = found->find(url);
        if (it != found->end()) h1 = it->second;
      }
      if (!title.empty()) ++titles[lower(title)];
      if (!h1.empty()) ++h1s[lower(h1)];
      th.emplace_back(title, h1);
    }
    Final f{{}, static_cast<std::int64_t>(pages.size()), 0, kBasis};
    std::size_t i = 0;
    for (const auto& url : pages) {
      std::string evidence;
      for (const auto& p : {part("title", th[i].first, titles), part("H1", th[i].second, h1s)})
        if (!p.empty()) evidence += (evidence.empty() ? "" : "; ") + p;
      if (!evidence.empty()) f.findings.push_back({url, evidence});
      ++i;
    }
    return f;
  });
}

}  // namespace zelto::checks::rollups_group

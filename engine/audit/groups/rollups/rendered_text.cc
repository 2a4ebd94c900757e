// TE-006B: page families whose main text or navigation exists only after
// rendering, judged page by page on the server HTML against the rendered
// document, reported once per family.
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_set>

#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "crawl/templates/templates.h"
#include "rollups.h"

namespace zelto::checks::rollups_group {

// Dialogs, modal layers and cookie, consent or GDPR widgets.
const std::string WIDGET =
    "//*[@role='dialog' or @role='alertdialog' or @aria-modal='true'"
    " or contains(translate(concat(@id, ' ', @class), 'COKIE', 'cokie'), 'cookie')"
    " or contains(translate(concat(@id, ' ', @class), 'CONSENT', 'consent'), 'consent')"
    " or contains(translate(concat(@id, ' ', @class), 'GDPR', 'gdpr'), 'gdpr')]";

namespace {

constexpr std::size_t kLeastRenderedWords = 50;
constexpr const char* kNavLinks = "//nav//a/@href | //header//a/@href";
const std::set<std::string> kNeverWidget = {"html", "body", "main", "article"};

std::int64_t word_count(std::string_view text) {
  return static_cast<std::int64_t>(words(text).size());
}

std::int64_t main_words(const crawl::Doc& d) {
  return std::max<std::int64_t>(0, word_count(body_text(d)) - widget_words(d));
}

std::set<std::string> nav_links(const crawl::Doc& d, const std::string& url) {
  std::set<std::string> out;
  for (const auto& href : d.root().xpath_strings(kNavLinks)) {
    auto v = strip(href);
    if (v.empty() || v.starts_with("#") || v.starts_with("javascript:")) continue;
    auto n = normalize(v, url);
    if (!n.empty()) out.insert(n);
  }
  return out;
}

// (family key, notes) of one page; nothing when either document is missing.
std::optional<std::pair<std::string, std::string>> judge(Crawl& c, const std::string& url,
                                                         const crawl::Doc* server) {
  auto rendered = c.rendered_here(url);
  if (!server || !rendered) return std::nullopt;
  std::vector<std::string> notes;
  auto sw = main_words(*server), rw = main_words(*rendered);
  if (rw >= static_cast<std::int64_t>(kLeastRenderedWords) &&
      static_cast<double>(sw) < static_cast<double>(rw) / 2)
    notes.push_back(std::to_string(rw) + " words of main text rendered, " + std::to_string(sw) +
                    " in the server HTML");
  auto sn = nav_links(*server, url), rn = nav_links(*rendered, url);
  if (!rn.empty()) {
    std::size_t missing = 0;
    for (const auto& link : rn) missing += !sn.contains(link);
    if (missing >= std::max<std::size_t>(1, rn.size() / 2))
      notes.push_back(std::to_string(missing) + " of " + std::to_string(rn.size()) +
                      " navigation links only after rendering");
  }
  std::string evidence;
  for (const auto& n : notes) evidence += (evidence.empty() ? "" : "; ") + n;
  return std::pair{templates::template_of_doc(url, rendered->raw()).first, evidence};
}

}  // namespace

std::int64_t widget_words(const crawl::Doc& d) {
  std::vector<crawl::Node> widgets;
  std::unordered_set<const void*> marked;
  for (const crawl::Node& e : d.root().xpath(WIDGET)) {
    if (kNeverWidget.contains(e.tag()) || !e.xpath(".//main | .//article | .//h1").empty())
      continue;
    widgets.push_back(e);
    marked.insert(e.raw());
  }
  std::int64_t n = 0;
  for (const crawl::Node& w : widgets) {
    bool inner = false;
    for (const crawl::Node& a : w.ancestors()) inner = inner || marked.contains(a.raw());
    if (!inner) n += word_count(collapse_whitespace(w.text_content()));
  }
  return n;
}

Outcome server_text(Crawl& c) {
  std::vector<std::string> rend;
  for (const auto& url : c.rendered())
    if (c.indexable().contains(url)) rend.push_back(url);
  Crawl* crawl = &c;
  using Judged = std::optional<std::pair<std::string, std::string>>;
  auto judged = c.collect<Judged>(
      [crawl](const std::string& url, const crawl::Doc* d) { return judge(*crawl, url, d); }, rend,
      true);
  return c.later([crawl, rend, judged]() -> Outcome {
    std::set<std::string> families;
    Final f;
    for (const auto& url : rend) {
      auto it = judged->find(url);
      if (it == judged->end() || !it->second) continue;
      ++f.judged;
      const auto& [family, evidence] = *it->second;
      if (evidence.empty() || !families.insert(family).second) continue;
      f.findings.push_back({url, "page family " + family + ": " + evidence});
    }
    f.not_checkable = static_cast<std::int64_t>(crawl->indexable().size()) - f.judged;
    f.needs = std::string("raw + rendered HTML") +
              (crawl->rendered().empty() ? " (" + crawl->rendering_off_words() + ")" : "");
    return f;
  });
}

}  // namespace zelto::checks::rollups_group

// The <base> element: malformed, repeated, disagreeing, or sending the
// page's relative and #fragment links somewhere else.
#include <algorithm>

#include "core/text.h"
#include "frame.h"
#include "tokens.h"

namespace zelto::checks::indexation {

namespace {

// The folder of a path: up to and including its last "/".
std::string folder(std::string path) {
  if (path.empty()) path = "/";
  return path.substr(0, path.rfind('/') + 1);
}

}  // namespace

// Reads the base elements in document order and reports the first bad href. An element without an
// href is passed over, since it sets no base address.
Answer base_bad(const std::vector<Node>& bases) {
  for (const Node& b : bases) {
    auto href = b.attr("href");
    if (!href) continue;
    std::string h = strip(*href);
    if (h.empty()) return "base href is empty";
    Parts p;
    try {
      p = split(h);
    } catch (const std::exception&) {
      return "base href is not a URL: " + cut(*href, 80);
    }
    // An empty scheme means a relative base such as "/shop/", which is accepted here and by the
    // test below.
    if (!p.scheme.empty() && p.scheme != "http" && p.scheme != "https") {
      return "base href with scheme " + p.scheme + ": " + cut(*href, 80);
    }
    // An http or https scheme with no host, as in "https:/shop/".
    if (!p.scheme.empty() && p.netloc.empty()) return "base href is not a URL: " + cut(*href, 80);
  }
  return {};
}

Answer base_other(const std::string& u, const Doc* d, const std::vector<Node>& all) {
  // Browsers take the base address from the first base element with an href, so later ones are
  // ignored here.
  auto first =
      std::find_if(all.begin(), all.end(), [](const Node& b) { return b.has_attr("href"); });
  if (first == all.end()) return {};
  std::string h = strip(first->get("href"));
  if (h.empty()) return {};
  std::string b = normalize(h, u);
  if (b.empty()) return {};
  Parts bp = split(b), up = split(u);
  // Folders are compared, not whole paths: for "/shop/tea.html" a base of "/shop/" passes and a
  // base of "/" is reported.
  if (bp.scheme != up.scheme || bp.netloc != up.netloc || folder(bp.path) != folder(up.path)) {
    return "base href " + cut(h, 80) + " sends relative links to " + bp.scheme + "://" + bp.netloc +
           folder(bp.path) + ", not the page's own folder " + folder(up.path);
  }
  // Here the folder matches, so relative links are fine, but a base of "/shop/" on
  // "/shop/tea.html" still turns "#top" into "/shop/#top".
  if (b == u) return {};
  std::int64_t n = 0;
  for (const auto& a : d->root().xpath_strings("//a/@href")) {
    std::string t = strip(a);
    if (t.starts_with("#") && !t.starts_with("#!")) ++n;
  }
  if (n == 0) return {};
  return "base href " + cut(h, 80) + ": the page's " + std::to_string(n) +
         " #fragment links resolve to " + b + ", not to this page";
}

void base_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  const PageList& pages = r->allhtml;
  store(R, "IN-090", check_pages(c, pages, [r](const std::string& u, const Doc* d) {
          return base_bad(r->bases(u, *d));
        }));
  store(R, "IN-059", check_pages(c, pages, [r](const std::string& u, const Doc* d) -> Answer {
          auto n = r->bases(u, *d).size();
          if (n < 2) return {};
          return std::to_string(n) + " base elements";
        }));
  store(R, "IN-063", check_pages(c, pages, [r](const std::string& u, const Doc* d) -> Answer {
          std::set<std::string> values;
          for (const Node& b : r->bases(u, *d)) {
            if (auto h = b.attr("href")) values.insert(strip(*h));
          }
          if (values.size() < 2) return {};
          std::string joined;
          for (const auto& v : values) joined += (joined.empty() ? "" : ", ") + v;
          return "base elements with different hrefs: " + cut(joined, 120);
        }));
  store(R, "IN-109", check_pages(c, pages, [r](const std::string& u, const Doc* d) {
          return base_other(u, d, r->bases(u, *d));
        }));
}

}  // namespace zelto::checks::indexation

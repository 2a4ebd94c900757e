// Which pages the job audits: the start address, then the crawl's most
// linked pages, at most `per_family` of one page family, `cap` in all.
#include <algorithm>
#include <fstream>
#include <map>

#include "core/text.h"
#include "core/url_split.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "crawl/templates/templates.h"
#include "lighthouse.h"

namespace zelto::lighthouse {

namespace {

const char* const START_FAMILY = "start address";

std::string family_of(checks::Crawl& c, const std::string& url) {
  auto raw = c.raw(url);
  if (!raw || raw->empty()) return "unparsed";
  auto doc = c.doc(url);
  return templates::template_of_doc(url, doc ? doc->raw() : nullptr).first;
}

bool absolute_web(const std::string& line) {
  try {
    UrlSplit u = url_split(line);
    return (u.scheme == "http" || u.scheme == "https") && !u.netloc.empty() &&
           line.rfind(u.scheme, 0) == 0;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

Sample sample(const std::filesystem::path& run, int per_family, int cap) {
  checks::Crawl c(run);
  const std::string start = c.start();
  std::vector<std::string> pages(c.indexable().begin(), c.indexable().end());
  if (pages.empty()) pages.assign(c.html().begin(), c.html().end());
  const auto& inlinks = c.inlinks();
  auto links = [&](const std::string& u) { return inlinks.of(u); };
  std::stable_sort(pages.begin(), pages.end(), [&](const std::string& a, const std::string& b) {
    const auto la = links(a), lb = links(b);
    return la != lb ? la > lb : a < b;
  });
  Sample out{{start, START_FAMILY}};
  std::map<std::string, int> taken;
  for (const std::string& u : pages) {
    if (static_cast<int>(out.size()) >= cap) break;
    if (u == start) continue;
    const std::string fam = family_of(c, u);
    if (taken[fam] >= per_family) continue;
    ++taken[fam];
    out.emplace_back(u, fam);
  }
  return out;
}

Sample url_list(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw Error("The URL list " + file.string() +
                " cannot be read: check that the file exists and that this account may read it.");
  Sample out;
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    const std::string url = strip(line);
    if (url.empty()) continue;
    // Lighthouse takes the address as a word of its command line: only an
    // absolute web address goes there, never something read as an option.
    if (!absolute_web(url))
      throw Error("Line " + std::to_string(n) + " of the URL list " + file.string() + " (\"" +
                  first_code_points(url, 80) +
                  "\") is not an absolute http or https address: write one address a line, each "
                  "beginning with http:// or https://.");
    out.emplace_back(url, "list");
  }
  return out;
}

}  // namespace zelto::lighthouse

// Page grouping keys. Every key here is a pure function of the page and its
// address, the same in every run: ticket keys hold them from crawl to crawl.
//
//   skeleton(body)                  // "header(nav(ul(li()+))),main(h1(),p()+)"
//   template_of_doc(url, doc)       // {"t-1a2b3c4d", "1a2b3c4d"} or {"category-paged", …}
//   sample_family_of_doc(url, doc)  // "s-9f8e7d6c", a coarser key for the sampler
//   ticket_base("AC-001|/blog/{n}") // "AC-001_blog-n-3f2a1b"
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace zelto::templates {

// Elements left out of a skeleton with everything inside them.
extern const std::set<std::string> INLINE;
// Body classes that name a template by themselves, the first listed wins.
extern const std::vector<std::string> TEMPLATE_WORDS;
constexpr int SAMPLE_DEPTH = 6;
constexpr int TEMPLATE_DEPTH = 12;

// The skeleton of the children of element down to depth levels.
std::string skeleton(const _xmlNode* element, int depth = TEMPLATE_DEPTH);

// (template key, skeleton hash) of a parsed page; doc may be null.
std::pair<std::string, std::string> template_of_doc(std::string_view url, const _xmlDoc* doc);
// The coarser key the crawl's sampler counts pages by.
std::string sample_family_of_doc(std::string_view url, const _xmlDoc* doc);

// The stable base of a ticket's file names; never holds "/".
std::string ticket_base(std::string_view key);

// Address-group keys of page addresses, in the order first given. Throws
// zelto::Error when an address cannot be split.
std::vector<std::pair<std::string, std::string>> address_groups(
    const std::vector<std::string>& urls, double share = 0.05, std::size_t parents = 5);

// A readable name for each page group named by its skeleton ("t-…") or
// made of the pages whose body did not parse ("unparsed"), by what every
// one of its pages shares: the deepest folder all of them are in
// ("/calendar/…"), else the depth all of them have ("/*/*"), else the top
// places they are in when there are at most three ("/gone/…, /broken/…"),
// else the depth all of them reach ("/*/…"); a group of one page by that
// page's folder. A name a group with more pages holds already takes the
// places all its pages are in after it ("/*/* (/blog/…, /news/…)"), else,
// for one page, that page's path ("/blog/… (/blog/b)"), else a number. Groups named otherwise (an
// address pattern, a template word) keep their name, as do the names in
// `taken` (those other groups hold already). Each group with its page
// addresses; throws zelto::Error when an address cannot be split.
std::map<std::string, std::string> group_labels(
    std::vector<std::pair<std::string, std::vector<std::string>>> urls_by_group,
    const std::vector<std::string>& taken = {});

}  // namespace zelto::templates

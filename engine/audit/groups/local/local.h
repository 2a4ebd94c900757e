// The local business group: LocalBusiness markup, tel: links, maps and the
// location pages of a crawl, judged as the web presence of a local business.
//
// The page pass keeps one PageFacts per HTML page (facts()); the site stage
// (after()) judges LO-900 to LO-913 once from those records, the crawl's
// responses, decisions.json of the run folder and the Listings Check's file
// of the site (<data>/local/<host>/listings.json).
//
// Values are decoded JSON; a value "counts as true" (truthy) unless it is
// null, false, 0, "", [] or {}. A property is missing when it is absent or
// null, "", [] or {}. Lengths and caps count code points.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audit/base/checks_base.h"
#include "core/json.h"
#include "core/regex.h"

namespace zelto::checks::local {

extern const Table EXPECT;
extern const Table SEVERITY;

// Business types.
extern const std::set<std::string> FOOD;
extern const std::set<std::string> LOCAL_TYPES;
// The part after the last "/" and "#" of a type's text form, trailing
// slashes ignored.
std::string short_type(std::string_view t);
std::vector<std::string> types_of(const Json& n);
bool is_local(const Json& n);

// Opening hours: the problems of a node's openingHoursSpecification, each
// once, in order of first appearance.
extern const std::set<std::string> DAYS;
extern const Regex TIME;
extern const Regex DATE;
std::vector<std::string> hours_problems(const Json& n);

// Matching.
extern const std::vector<std::pair<std::string, std::string>> STREET;
std::string digits(std::string_view s);
// digits() of a value that counts as true, "" for any other.
std::string value_digits(const Json& v);
bool same_phone(std::string_view a, std::string_view b);
std::set<std::string> street_words(std::string_view s);
// A word's short form from STREET, the word itself when it has none.
const std::string& street_short(const std::string& word);
std::optional<int> decimals(const Json& v);
// The host of an address as core/site.h reads it (lower case, without user
// information, port, one leading "www." or a trailing dot): a listing's
// website names no port, so the host alone is compared; "" when the address
// has no "//" authority.
std::string bare_host(std::string_view url);

// JSON values.
bool truthy(const Json& v);
// An empty text, list or object (nlohmann's empty() says false for "").
bool hollow(const Json& v);
bool missing(const Json& node, std::string_view key);
const Json& member(const Json& node, std::string_view key);
std::string text_of(const Json& v);
std::array<std::string, 6> address_of(const Json& n);

// What the checks read of one LocalBusiness node, which the page pass keeps
// for every location page until the end of the audit.
extern const std::vector<std::string> RECOMMENDED;
extern const std::vector<std::string> RECOMMENDED_FOOD;
struct NodeFacts {
  std::string type;
  bool generic = false;  // typed LocalBusiness and nothing more specific
  std::string name;
  std::string street, postal;
  bool text_address = false;
  std::string phone;
  std::string url;
  Json lat;  // as the markup gives them; null when absent
  Json lng;
  std::vector<std::string> hours;
  bool has_hours = false;
  std::vector<std::string> req;
  std::vector<std::string> rec;
  // Set by the page pass; a record without them counts as shown.
  std::optional<bool> street_shown;
  std::optional<bool> phone_shown;
};
// A node's facts with the rest of its address, for the window's page facts.
struct NodeDetails : NodeFacts {
  std::vector<std::string> types;  // the local business types, in order
  std::string locality, region, country, address;
};
NodeDetails node_facts(const Json& n, const std::string& base);

// What the group keeps of one HTML page.
extern const Regex MAP;
extern const Regex PHONE_RUN;
constexpr std::size_t kMaxNodes = 20;
constexpr std::size_t kMaxTels = 10;
struct PageFacts {
  std::vector<NodeFacts> lb;
  bool micro = false;
  std::vector<std::string> tels;
  bool map = false;
  // The first LocalBusiness of the page's microdata or RDFa, read where the
  // page has no JSON-LD one: with lb.front(), the node the Listings Check
  // compares with the business profile.
  std::optional<NodeFacts> markup_node;
};
// The crawl's HTML pages as views of the crawl's own texts, in sorted order.
using Pages = std::vector<std::string_view>;

// A page's facts as the group keeps them: its nodes read back from the
// bytes they are kept in, its tel: numbers a view into the shared store.
struct PageView {
  std::vector<NodeFacts> lb;
  const std::vector<std::string>& tels;
  bool micro = false;
  bool map = false;
  std::optional<NodeFacts> markup_node;
  // The node the Listings Check compares: the first JSON-LD one, else the
  // first of microdata or RDFa; nullptr on a page with neither.
  const NodeFacts* compared() const {
    return !lb.empty() ? &lb.front() : markup_node ? &*markup_node : nullptr;
  }
};

// The page pass's facts of a crawl's pages, held compactly: a byte and two
// numbers a page, the node lists of the pages that have nodes packed into
// one text each (a few hundred bytes a node less than the records), and
// each distinct list of tel: numbers once (nearly every page repeats the
// footer's).
class FactsMap {
 public:
  // `pages`: every page the pass may read, in sorted order.
  explicit FactsMap(std::shared_ptr<const Pages> pages);
  // Keeps the facts of a page of `pages` (another page is ignored).
  void put(std::string_view u, PageFacts p);
  // 1 for a page whose facts are kept, else 0.
  std::size_t count(std::string_view u) const;
  // The kept facts of a page; std::out_of_range for one not read.
  PageView at(std::string_view u) const;
  // How many JSON-LD nodes a page has (0 for a page not read).
  std::size_t node_count(std::string_view u) const;
  // True when a page read has a LocalBusiness node in any markup.
  bool marked(std::string_view u) const;

 private:
  std::optional<std::size_t> index(std::string_view u) const;
  std::shared_ptr<const Pages> pages_;
  std::vector<std::uint8_t> flags_;                  // per page: kRead, kMicro, kMap, kMarkupNode
  std::vector<std::uint32_t> tels_, nodes_;          // per page: its list in the stores below
  std::vector<std::vector<std::string>> tel_lists_;  // [0] is the empty list
  std::map<std::vector<std::string>, std::uint32_t> tel_index_;
  std::vector<std::string> node_lists_;  // packed; [0] is the empty list
};

// The page's JSON-LD nodes, every object of every block in document order.
std::vector<Json> jsonld_nodes(const Doc& d);
// The page's microdata items, then its RDFa items, each in document order
// and read as a JSON-LD node: its type as "@type", each property under its
// name without the vocabulary, a nested item as an object, a repeated
// property as a list (at most 200 items).
std::vector<Json> markup_nodes(const Doc& d);
// Every node the page's markup gives: jsonld_nodes, then markup_nodes.
std::vector<Json> page_nodes(const Doc& d);
// The visible words of a document (lower case, as street_words splits them)
// and its visible text.
using Visible = std::pair<std::set<std::string>, std::string>;
Visible visible_words(const Doc& d);
// Folded comparison form: case folded, letters and digits only.
std::string flat(std::string_view s);

PageFacts facts(Crawl& c, const std::string& u, const Doc& d);
// Street shown and phone shown of one node against words, text and runs.
std::pair<bool, bool> shown(const NodeFacts& f, const Visible& v,
                            const std::vector<std::string>& runs,
                            const std::vector<std::string>& tels);

// Location pages.
constexpr int FOOTER_PAGES = 5;
constexpr double FOOTER_SHARE = 0.3;
struct Locations {
  Pages pages;  // ascending, views of the crawl's texts
  std::string how;
  std::optional<Json> folders;  // the list as read, in folder mode
};
Json decisions(Crawl& c);
Locations location_pages(Crawl& c, const FactsMap& F, const Pages& pages);

// The Listings Check's file of the crawled site, kept under the site's
// key; site_folder is the name an earlier version kept it under (the host
// alone).
std::filesystem::path data_dir();
std::string site_folder(std::string_view start);
std::optional<Json> listings(Crawl& c);
std::vector<std::pair<std::string, std::string>> nap_differences(const NodeFacts& f, const Json& p,
                                                                 const std::string& site);

// The site stage: every id of EXPECT to its final outcome.
std::map<std::string, Final> after(Crawl& c, const FactsMap& F, const Pages& pages);

Results run(Crawl& c);

}  // namespace zelto::checks::local

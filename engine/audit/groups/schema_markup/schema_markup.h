// The structured data group's readers, rules and the values its run shares.
//
// Readers (no state, never throw for any document content):
//   parse_json(text, lenient)  strict RFC 8259; lenient also takes raw control
//                              characters inside strings
//   jsonld(d)                  the JSON-LD blocks of a document: (value, note)
//   nodes(x, fn) / top(x, fn)  the objects of a value / its top-level objects;
//                              fn returns false to stop the walk
//   all_nodes(x, fn)           like nodes, but entering "@context" values
//   types(d, top_only)         type names declared in JSON-LD, microdata, RDFa
#pragma once

#include <chrono>
#include <functional>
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
#include "core/json_parse.h"

namespace zelto::checks::schema_markup {

using Day = std::chrono::year_month_day;

extern const std::set<std::string> CONTENT_TYPES;
extern const std::string CONTROL;
extern const std::string NOT_PARSED;  // "JSON-LD does not parse: "

// One JSON-LD block: its value (nullopt when it does not parse) and note.
struct Block {
  std::optional<Json> value;
  std::string note;
};
using Blocks = std::vector<Block>;

Blocks jsonld(const Doc& d);

using Visit = std::function<bool(const Json&)>;
// Each returns false when fn stopped the walk.
bool nodes(const Json& x, const Visit& fn);
bool all_nodes(const Json& x, const Visit& fn);
bool top(const Json& x, const Visit& fn);

// blocks: jsonld(d) when the caller has it already.
std::set<std::string> types(const Doc& d, bool top_only = false, const Blocks* blocks = nullptr);

// A member is "empty": absent, null, false, zero, "", [] or {}.
bool empty_value(const Json* v);
const Json* member(const Json& o, std::string_view name);

// Dates: an ISO 8601 date from the first ten characters of a value's text.
std::optional<Day> day(const Json& v);
std::optional<Day> day_of_text(std::string_view text);
std::string iso(Day d);
// The calendar date an RFC 5322 date-time states, in its own zone.
std::optional<Day> header_day(std::string_view text);
// Today from ZELTO_TODAY (YYYY-MM-DD) when set, else the local clock.
Day today();

// The sitemaps' latest lastmod of each listed URL: by position in the
// crawl's address table, apart for a URL the crawl holds no response of.
class Lastmods {
 public:
  Lastmods() = default;
  explicit Lastmods(std::shared_ptr<const AddressTable> table)
      : table_(std::move(table)), by_position_(table_->size()) {}
  // Keeps d for url unless a later day is kept.
  void note(std::string_view url, Day d);
  // The day kept for url, nullptr when none.
  const Day* find(std::string_view url) const;

 private:
  std::shared_ptr<const AddressTable> table_;
  std::vector<std::optional<Day>> by_position_;
  std::map<std::string, Day, std::less<>> others_;
};

// The values a run shares with its page rules.
struct Run {
  Crawl* c = nullptr;
  Day today{};
  Lastmods lastmod;
};
using RunPtr = std::shared_ptr<Run>;

// The JSON-LD blocks of the page's raw document, parsed once per page visit.
std::shared_ptr<const Blocks> page_blocks(Crawl& c, const std::string& u, const Doc& d);

// Rules: (url, raw document, blocks).
Answer none(Crawl& c, const std::string& u, const Doc& d, const Blocks& b);         // RI-001
Answer errors(const Doc& d, const Blocks& b);                                       // RI-002
Answer org(const Blocks& b);                                                        // TE-016
Answer dates(const Run& r, const std::string& u, const Blocks& b);                  // RI-004
Answer price_shown(Crawl& c, const std::string& u, const Doc& d, const Blocks& b);  // RI-005
Answer valid_until(const Run& r, const Blocks& b);                                  // RI-006

// Offers: every object under the "offers" of a Product, in walk order.
std::vector<const Json*> offers(const Blocks& b);
std::vector<std::string> forms(double f);
// The visible body text, white space collapsed.
std::string shown(const Doc& d);

// TE-022: each template's pages, the templates in the order of their first
// page. A page is named by the crawl's own copy of its address, and its
// types are the set the run's TypeSets keeps once for every page that has
// them.
struct Member {
  const std::string* url;
  const std::set<std::string>* types;
};
using Families = std::vector<std::pair<std::string, std::vector<Member>>>;
// judged: the pages of fam; pages: the indexable pages.
Final template_gaps(const Families& fam, std::size_t judged, std::size_t pages);

}  // namespace zelto::checks::schema_markup

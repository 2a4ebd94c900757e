// The site stage's shared values, made once per audit and read by every
// check of the group.
#pragma once

#include <functional>

#include "local.h"

namespace zelto::checks::local {

inline const std::string NO_MARKUP =
    "not applicable: no page of this crawl has JSON-LD LocalBusiness markup";
inline const std::string JL = "JSON-LD LocalBusiness markup (Google's LocalBusiness guide)";
inline const std::string NOTE =
    " (an optional notice: no search engine documents that these must match)";

struct Stage {
  Crawl& c;
  const FactsMap& F;
  const Pages& pages;
  Pages some_read;    // the pages read when some page was not, else empty
  const Pages& read;  // the pages read: `pages` itself when every page was
  std::int64_t nc = 0;
  Pages lb_pages;
  // The pages with a LocalBusiness node in JSON-LD, microdata or RDFa.
  Pages marked_pages;
  Locations locs;

  Stage(Crawl& c, const FactsMap& F, const Pages& pages);
  PageView at(std::string_view u) const { return F.at(u); }
  // The not-applicable outcome.
  static Final none(std::string why);
  // The node label: its type, then its name in double quotes when it has one.
  static std::string name(const NodeFacts& f);
  // One finding per page of lb_pages from fn's texts over its nodes,
  // repeats dropped, joined with "; " and cut to 240 characters.
  Final per_node(const std::function<std::string(const NodeFacts&)>& fn,
                 const std::string& needs = JL, std::optional<std::int64_t> judged = {}) const;
  // The pages of lb_pages of which some node satisfies test.
  Pages pages_with(const std::function<bool(const NodeFacts&)>& test) const;
};

// Texts joined with "; " and cut to their first 240 characters.
std::string joined(const std::vector<std::string>& texts);

// The checks, by Part of the stage.
Final markup_on_locations(const Stage& s);  // LO-900
Final name_and_address(const Stage& s);     // LO-901
Final recommended(const Stage& s);          // LO-902
Final coordinates(const Stage& s);          // LO-903
Final markup_url(const Stage& s);           // LO-904
Final country_code(const Stage& s);         // LO-905
Final opening_hours(const Stage& s);        // LO-906
Final generic_type(const Stage& s);         // LO-907
Final shown_on_page(const Stage& s);        // LO-908
Final not_indexable(const Stage& s);        // LO-909
Final store_locator(const Stage& s);        // LO-910
Final tel_links(const Stage& s);            // LO-911
Final across_pages(const Stage& s);         // LO-912
Final profile(const Stage& s);              // LO-913

}  // namespace zelto::checks::local

// What the page pass keeps of each page for the group: its hreflang
// annotations, its html lang and whether hreflang markup stands where it
// does not count.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::hreflang {

// One annotation: the code as written, the href stripped, the absolute
// target ("" when none) and where it was declared ("html" or "header").
struct Entry {
  std::string code;
  std::string href;
  std::string target;
  std::string method;
};

inline constexpr std::string_view OUTSIDE_HEAD = "hreflang link outside <head>";
inline constexpr std::string_view WRONG_ELEMENT =
    "hreflang on an element other than link rel=alternate";

struct Facts {
  std::optional<std::vector<Entry>> ann;  // none when the page had no parsed document
  std::string lang;                       // the html lang as the crawl gives it
  std::string mis;                        // "" or one of the two notes above
};

using FactsMap = PageMap<Facts>;

// The collector of one page (d null when the page has no parsed document).
Facts facts(Crawl& c, const std::string& u, const Doc* d);

}  // namespace zelto::checks::hreflang

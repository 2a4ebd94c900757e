// What the page pass keeps of each page for the group: its hreflang
// annotations, its html lang and whether hreflang markup stands where it
// does not count.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// A page's annotations, read like a std::optional of the list: none when
// the page had no parsed document. The many pages without annotations all
// point at one shared empty list, so they hold one pointer each.
class Annotations {
 public:
  Annotations& operator=(std::vector<Entry> list);
  bool has_value() const { return list_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const std::vector<Entry>& operator*() const { return *list_; }
  const std::vector<Entry>* operator->() const { return list_.get(); }

 private:
  static std::vector<Entry>* none();
  struct Free {
    void operator()(std::vector<Entry>* list) const;
  };
  std::unique_ptr<std::vector<Entry>, Free> list_;
};

struct Facts {
  Annotations ann;
  std::string_view mis;  // "" or one of the two notes above
  StoredText lang;       // the html lang as the crawl gives it, kept in the run's texts
};

using FactsMap = PageMap<Facts>;

// The collector of one page (d null when the page has no parsed document);
// its html lang is kept in langs, which the facts must not outlive.
Facts facts(Crawl& c, const std::string& u, const Doc* d, TextBlocks& langs);

}  // namespace zelto::checks::hreflang

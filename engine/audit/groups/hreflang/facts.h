// What the page pass keeps of each page for the group: its hreflang
// annotations, its html lang and whether hreflang markup stands where it
// does not count.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/base/checks_base.h"
#include "crawl/stored_crawl/text_pool.h"

namespace zelto::checks::hreflang {

// The texts of the annotations, each distinct text held once, many to a
// block: the pages of one language set list the same codes and targets, so
// a site of many pages of ten thousand annotations each holds ten thousand
// texts, not millions, and a site whose pages each name targets of their
// own holds each target as its bytes and a dozen more. Each text has a
// number (0 the empty text), by which the group's site stage keys what it
// knows of a target. Texts are never let go while the pool lives.
class EntryTexts {
 public:
  static constexpr std::uint32_t npos = TextPool::npos;
  // The text as held here: the same text always gives the same view.
  StoredText keep(std::string_view text) { return pool_.stored(pool_.id(text)); }
  // The number of a text kept here, npos when none was.
  std::uint32_t find(std::string_view text) const { return pool_.find(text); }
  std::uint32_t id(std::string_view text) { return pool_.id(text); }
  std::string_view at(std::uint32_t id) const { return pool_.at(id); }
  // One past the greatest number given.
  std::size_t size() const { return pool_.size(); }

 private:
  TextPool pool_;
};

inline constexpr std::string_view IN_HTML = "html";
inline constexpr std::string_view IN_HEADER = "header";

// One annotation: the code as written, the href stripped, the absolute
// target ("" when none) and where it was declared ("html" or "header").
// Its texts are held by the pool it was made with, which must outlive it.
class Entry {
 public:
  Entry(EntryTexts& texts, std::string_view code, std::string_view href, std::string_view target,
        std::string_view method);
  std::string_view code() const { return code_; }
  std::string_view href() const {
    return href_.empty() || in_header() ? target_.view() : href_.view();
  }
  std::string_view target() const { return target_; }
  std::string_view method() const { return in_header() ? IN_HEADER : IN_HTML; }

 private:
  // A Link header entry's href is its target: its href_ is the mark of
  // the method instead, so an entry is three views (a site of two million
  // annotations holds them in 48 MB).
  static const char kHeaderMark[];
  bool in_header() const { return href_.data() == kHeaderMark; }

  StoredText code_;
  StoredText target_;
  StoredText href_;  // empty when the href is the target as written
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
// its html lang is kept in langs and its annotations' texts in texts, which
// the facts must not outlive.
Facts facts(Crawl& c, const std::string& u, const Doc* d, TextBlocks& langs, EntryTexts& texts);

}  // namespace zelto::checks::hreflang

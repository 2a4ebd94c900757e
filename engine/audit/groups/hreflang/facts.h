// What the page pass keeps of each page for the group: its hreflang
// annotations, its html lang and whether hreflang markup stands where it
// does not count.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::hreflang {

// The texts of the annotations, each distinct text held once: the pages of
// one language set list the same codes and targets, so a site of many
// pages of ten thousand annotations each holds ten thousand texts, not
// millions. Texts are never let go while the pool lives.
class EntryTexts {
 public:
  const std::string* keep(std::string text);

 private:
  std::unordered_set<std::string> texts_;
};

// One annotation: the code as written, the href stripped, the absolute
// target ("" when none) and where it was declared ("html" or "header").
// Its texts are held by the pool it was made with, which must outlive it.
class Entry {
 public:
  Entry(EntryTexts& texts, std::string code, std::string href, std::string target,
        std::string_view method);
  const std::string& code() const { return *code_; }
  const std::string& href() const { return href_ ? *href_ : *target_; }
  const std::string& target() const { return *target_; }
  std::string_view method() const { return method_; }

 private:
  const std::string* code_;
  const std::string* target_;
  const std::string* href_;  // null when the href is the target as written
  std::string_view method_;  // one of the two static words
};

inline constexpr std::string_view IN_HTML = "html";
inline constexpr std::string_view IN_HEADER = "header";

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

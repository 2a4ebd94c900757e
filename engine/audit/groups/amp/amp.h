// The AMP check group. An AMP URL is one that a crawled HTML page names
// with <link rel=amphtml>; the group pairs every AMP URL with the pages
// that name it and with its canonical page, and judges 20 things of them:
//
//   the AMP page's markup   HT-031 HT-032 AM-008
//   the AMP URL's answer    RE-019 RE-020 RE-021 AM-006 AM-011 AM-005 ME-002
//   its canonical page      RE-016 RE-017 RE-018 AM-004 ME-001 AM-001 AM-002
//                           AM-003 AM-009 AM-010
//
// The page pass keeps two facts per HTML page (its AMP links and whether it
// marks itself as AMP); the site stage computes all 20 outcomes at once.
//
// The AMP mark is read from the page's <html> start tag in the head scan,
// not from the parsed document: libxml2's HTML parser drops an attribute
// named "⚡", the AMP format's own spelling of "amp".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::amp_group {

extern const Table EXPECT;

struct Facts {
  std::vector<std::string> links;  // AMP URLs named, normalised, in document order
  bool amp = false;                // <html amp> or <html ⚡>
};

// True when the first <html> start tag carries an attribute named "amp" or
// "⚡" (the name alone counts: data-amp does not).
bool amp_mark(const Scan& s);
Facts facts(Crawl& c, const std::string& url, const Doc* d);

// The collected facts: none for a page that names no AMP URL and is no AMP
// page itself (most pages), so such a page holds a null pointer alone.
using FactsMap = PageMap<std::unique_ptr<const Facts>>;

// All 20 outcomes from the collected facts, in the order they are made.
Results after(Crawl& c, const FactsMap& A);

Results run(Crawl& c);

}  // namespace zelto::checks::amp_group

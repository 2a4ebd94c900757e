// Probes of a crawl that ask the site for fixed files and for its pages
// in other languages, each answer kept as a row of the `probes` table.
#pragma once

#include <string>
#include <vector>

#include "../store/store.h"
#include "crawl/robots/robots.h"

namespace zelto::crawl {

// The pages and language codes the language probe asks at most.
inline constexpr int LANG_PAGES = 20;
inline constexpr int LANG_MAX = 10;

// /llms.txt, /.well-known/ard.json, /.well-known/ai-catalog.json and the
// start address with "Accept: text/markdown": one row each (the answer,
// status -1 when robots.txt keeps the crawler out, status 0 and the
// failure's kind when the request failed). Commits nothing.
void probe_files(Store& st, const std::string& start, const robots::Robots& rp, double rps = 3.0);

// The home page and its same-site hreflang alternates, asked without an
// Accept-Language header and with each language the home page declares;
// one row per answer ("accept-language <code>" or "accept-language none"),
// the summary in the setting accept_language, one commit and one line.
void probe_languages(Store& st, const std::string& start, const robots::Robots& rp,
                     double rps = 3.0);

// One hreflang link element of a page's source: its code as written and
// its target in normal form against home (the href as written when it
// does not resolve).
struct Alternate {
  std::string code, target;
};
std::vector<Alternate> hreflang_alternates(const std::string& source, const std::string& home);

// The short name of an exception's kind, for "failed: <kind>" texts.
std::string error_kind(const std::exception& e);

}  // namespace zelto::crawl

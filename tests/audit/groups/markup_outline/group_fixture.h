// Runs the document structure group over a stored crawl, at once (no page
// pass), and reads its outcomes.
#pragma once

#include <map>
#include <string>

#include "audit/base/checks_base.h"
#include "stored_crawl.h"

extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::testing {

inline std::map<std::string, Final> judge(zelto::testing::StoredCrawl& s) {
  s.save();
  Crawl c(s.run);
  std::map<std::string, Final> out;
  for (const auto& [id, o] : zelto_check_group()->run(c)) out[id] = resolve(o);
  return out;
}

// The evidence of id's finding on url; "" when the page has none.
inline std::string evidence(const std::map<std::string, Final>& j, const std::string& id,
                            const std::string& url) {
  for (const auto& f : j.at(id).findings) {
    if (f.url == url) return f.evidence;
  }
  return "";
}

}  // namespace zelto::checks::testing

// Runs the on-page basics group over a stored crawl, at once (no page
// pass), and reads its outcomes.
#pragma once

#include <map>
#include <string>

#include "audit/base/checks_base.h"
#include "stored_crawl.h"

extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::testing {

struct Judged {
  Results raw;  // as run returned them
  std::map<std::string, Final> by_id;

  // The evidence of id's finding on url; "" when the page has none.
  std::string evidence(const std::string& id, const std::string& url) const {
    for (const auto& f : by_id.at(id).findings) {
      if (f.url == url) return f.evidence;
    }
    return "";
  }
};

inline Judged judge(zelto::testing::StoredCrawl& s) {
  s.save();
  Crawl c(s.run);
  Judged j;
  j.raw = zelto_check_group()->run(c);
  for (const auto& [id, o] : j.raw) j.by_id[id] = resolve(o);
  return j;
}

}  // namespace zelto::checks::testing

// Tables of small pages judged through a stored crawl: each case is one
// page, the check id and the evidence that page must get ("" for a pass; a
// review finding ends with " [review]").
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audit/groups/accessibility/driver.h"
#include "stored_crawl.h"

extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::accessibility {

struct Case {
  std::string id;
  std::string body;  // the body's markup, or a whole page starting "<!DOCTYPE"
  std::string evidence;
};

inline std::string page_of(const std::string& body) {
  if (body.rfind("<!DOCTYPE", 0) == 0) return body;
  return "<!DOCTYPE html><html lang=en><head><title>t</title></head><body>" + body +
         "</body></html>";
}

inline std::string finding_of(const Final& f, const std::string& url) {
  for (const auto& x : f.findings) {
    if (x.url == url) return x.evidence + (x.severity ? " [" + *x.severity + "]" : "");
  }
  return "";
}

// Judges every case's page in one stored crawl and compares.
inline void run_cases(const std::vector<Case>& cases) {
  const std::string O = "https://s.test";
  zelto::testing::StoredCrawl s(O + "/");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    s.page({.url = O + "/c" + std::to_string(i), .html = page_of(cases[i].body)});
  }
  s.save();
  Crawl c(s.run);
  std::map<std::string, Final> judged;
  for (const auto& [id, o] : zelto_check_group()->run(c)) judged[id] = resolve(o);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& k = cases[i];
    ASSERT_TRUE(judged.count(k.id)) << k.id;
    EXPECT_EQ(finding_of(judged.at(k.id), O + "/c" + std::to_string(i)), k.evidence)
        << k.id << " on " << k.body;
  }
}

}  // namespace zelto::checks::accessibility

// The audited shop the output benchmarks build from: HTML pages answering
// 200 with a title and an H1, and findings spread over the checks that ran.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "common/audited_run.h"
#include "crawl/crawler/store/store.h"

namespace zelto::bench {

struct Shop {
  std::string origin;  // "https://site.test", no final slash
  int pages = 0, checks = 0, findings = 0;
  std::string rule, learn;  // each check's acceptance text and source
  std::string title_tail = " of the shop";
  std::string evidence = "The title is 12 characters long.";
};

inline std::string shop_url(const Shop& s, int i) {
  return s.origin + "/p/" + std::to_string(i);
}

// Fills the store; `each_page` adds what a benchmark needs more of a page.
// The caller commits.
inline void store_audited_shop(crawl::Store& st, const Shop& s,
                               const std::function<void(const std::string&)>& each_page = {}) {
  st.setting("start", s.origin + "/");
  st.db.script(AUDIT_TABLES);
  for (int i = 0; i < s.pages; ++i) {
    std::string url = shop_url(s, i);
    st.db.execute(
        "INSERT INTO responses(url, status, content_type, size, ms, title, h1) "
        "VALUES(?,200,'text/html; charset=utf-8',?,?,?,?)",
        {url, 1000 + i % 5000, i % 900, "Page " + std::to_string(i) + s.title_tail,
         "Heading " + std::to_string(i)});
    st.db.execute("INSERT INTO urls(url, kind, depth) VALUES(?, 'html', ?)", {url, i % 9});
    if (each_page) each_page(url);
  }
  for (int c = 0; c < s.checks; ++c) {
    char id[16];
    std::snprintf(id, sizeof id, "BN-%03d", c);
    st.db.execute(
        "INSERT INTO checks_run VALUES(?, 'A check', ?, ?, 'the crawl', ?, 0, ?, 0, '', '')",
        {id, s.rule, s.learn, s.pages, s.findings / s.checks});
    for (int f = 0; f < s.findings / s.checks; ++f) {
      st.db.execute(
          "INSERT INTO findings VALUES(?,?,?,?)",
          {id, shop_url(s, (f * 7 + c) % s.pages), s.evidence, f % 3 ? "review" : "fail"});
    }
  }
}

}  // namespace zelto::bench

// A crawl database filled by hand, for the check groups' tests: each page
// with its raw HTML, status, stored fields, response headers and, when
// given, a rendered copy.
//
//   StoredCrawl s("https://shop.test/");
//   s.page({.url = "https://shop.test/", .html = "<title>Home</title>"});
//   s.save();                     // then checks::Crawl c(s.run);
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "outcome_print.h"

namespace zelto::testing {

struct StoredPage {
  std::string url;
  std::string html;
  int status = 200;
  std::optional<std::int64_t> size;  // the recorded size; the HTML's bytes when not given
  std::string title, description, h1, robots, canonical;
  // Response headers as (name, value); any page with headers makes the
  // crawl one that kept headers.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> rendered;  // the rendered HTML, when the crawl rendered it
};

class StoredCrawl {
 public:
  // A fresh temporary run folder; removed by the destructor.
  explicit StoredCrawl(std::string start, std::string robots_txt = "User-agent: *\nAllow: /\n");
  ~StoredCrawl();
  StoredCrawl(const StoredCrawl&) = delete;
  StoredCrawl& operator=(const StoredCrawl&) = delete;

  void page(StoredPage p);
  // A fetched address that is no HTML page (a favicon, say).
  void other(const std::string& url, int status, const std::string& content_type);
  // Writes crawl.sqlite; call once, before opening the crawl.
  void save();

  std::filesystem::path run;

 private:
  std::string start_;
  std::string robots_;
  std::vector<StoredPage> pages_;
  std::vector<std::tuple<std::string, int, std::string>> others_;
};

}  // namespace zelto::testing

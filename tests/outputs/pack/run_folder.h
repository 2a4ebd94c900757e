// A run folder with a real crawl database (the crawler's own schema), filled
// row by row for one case, removed when the test ends.
//
//   RunFolder r("shop-2025-03-03");
//   r.setting("start", "https://shop.test/");
//   r.page("https://shop.test/", 200, "text/html");
//   Packed p = pack::pack(r.run);
#pragma once

#include <filesystem>
#include <string>

#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::pack::testing {

class RunFolder {
 public:
  explicit RunFolder(const std::string& name = "shop-run");
  ~RunFolder();

  void setting(const std::string& k, const sql::Value& v);
  void page(const std::string& url, const sql::Value& status, const sql::Value& content_type,
            const std::string& title = "");
  void link(const std::string& src, const std::string& dst, const sql::Value& rel = "");
  void listed(const std::string& url);  // a sitemap lists url
  void source_row(const std::string& source, const std::string& kind, const std::string& key,
                  const std::string& data);
  // A checks_run row (state "" leaves the state to be worked out).
  void check(const std::string& id, int findings, int judged, int not_checkable,
             const std::string& state = "", const std::string& needs = "");
  void finding(const std::string& id, const std::string& url, const std::string& severity);
  void file(const std::string& relative, const std::string& text);
  void sql(const std::string& statement, const sql::Params& params = {});

  std::filesystem::path run;
  sql::Db db;

 private:
  static std::filesystem::path fresh(const std::string& name);
};

// The gzip member's content (no cap).
std::string gunzipped(const std::string& gz);

}  // namespace zelto::pack::testing

// A crawl stored by hand for the platform group: settings, pages with their
// bodies, headers and links, as a finished crawl leaves them.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audit/groups/platforms/platforms.h"
#include "outcome_print.h"

namespace zelto::checks::testing {

struct StoredPage {
  std::string url;
  std::string html = "<html><body><p>page</p></body></html>";
  int status = 200;
  std::string robots;     // the meta robots content
  std::string canonical;  // as recorded
  std::string redirect_to;
  std::vector<std::pair<std::string, std::string>> headers;
};

class Site {
 public:
  explicit Site(const std::string& name);
  ~Site();
  Site& setting(const std::string& key, const std::string& value);
  Site& page(StoredPage p);
  Site& link(const std::string& src, const std::string& dst);
  // Opens the stored crawl (after everything was added).
  Crawl& crawl();
  // The final outcome of every id, in the order run stored them.
  std::vector<std::pair<std::string, Final>> results();
  Final result(const std::string& id);
  const std::filesystem::path& run() const { return run_; }

 private:
  std::filesystem::path run_;
  std::unique_ptr<Crawl> crawl_;
};

// "https://shop.test" + path.
std::string at(const std::string& path);
// A settings value recording the given platform keys.
std::string recorded(const std::vector<std::string>& keys);

}  // namespace zelto::checks::testing

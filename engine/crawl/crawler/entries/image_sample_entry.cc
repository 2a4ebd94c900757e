// The image sample estimate entry of the crawler module (see
// image_sample_entry.h). The sample is the one the live control builds
// (store/images.h): the first pages answered with 200 of each address
// group, in fetch order.
#include "image_sample_entry.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "address/groups.h"
#include "address/scope.h"
#include "address/url.h"
#include "core/c_text.h"
#include "core/json.h"
#include "core/sqlite.h"

namespace {

using zelto::Json;

// The sample sizes offered, in pages per address group.
constexpr std::array<long long, 7> kSizes = {1, 3, 5, 10, 25, 50, 100};

constexpr std::string_view kFetchedPages =
    // clang-format off
    "SELECT r.url FROM responses r JOIN urls u ON u.url=r.url WHERE u.kind='html' AND r.status=200 ORDER BY r.fetched_at";
// clang-format on

// Whether an image lies on the site of the page that uses it.
bool on_site(const std::string& image, const std::string& page) {
  try {
    auto host = zelto::crawl::split_url(page).host;
    return host && zelto::crawl::same_site(image, *host);
  } catch (const std::exception&) {
    return false;  // an address that cannot be split is no image of the site
  }
}

struct Page {
  long long rank;  // its place in its group, from 0
  std::vector<std::string> images;
};

Json estimate(const char* path) {
  zelto::sql::Db db(path, {.read_only = true, .create = false});
  std::map<std::string, Page> pages;
  std::map<std::string, long long> in_group;
  db.each(kFetchedPages, {}, [&](const zelto::sql::Row& row) {
    std::string url = row.at(0).as_text();
    long long& count = in_group[zelto::crawl::address_group(url)];
    pages.emplace(url, Page{count++, {}});
    return true;
  });
  // Images on the crawled site count, whether the crawl queued them or
  // left them out: a sample brings back the ones its pages use.
  std::set<std::string> fetched;
  db.each("SELECT url FROM responses", {}, [&](const zelto::sql::Row& row) {
    fetched.insert(row.at(0).as_text());
    return true;
  });
  db.each("SELECT page, url FROM resources", {}, [&](const zelto::sql::Row& row) {
    auto page = pages.find(row.at(0).as_text());
    std::string url = row.at(1).as_text();
    if (page == pages.end() || !zelto::crawl::IMG_RX.search(url)) return true;
    if (!on_site(url, page->first)) return true;
    page->second.images.push_back(url);
    return true;
  });
  Json rows = Json::array();
  for (long long n : kSizes) {
    std::set<std::string> keep;
    for (const auto& [url, page] : pages)
      if (page.rank < n) keep.insert(page.images.begin(), page.images.end());
    long long left = 0;
    for (const auto& url : keep) left += fetched.contains(url) ? 0 : 1;
    rows.push_back({{"n", n}, {"keep", static_cast<long long>(keep.size())}, {"left", left}});
  }
  return {{"rows", rows},
          {"groups", static_cast<long long>(in_group.size())},
          {"pages", static_cast<long long>(pages.size())}};
}

}  // namespace

extern "C" char* zelto_image_sample(const char* crawl_db) {
  try {
    return zelto::malloc_copy(estimate(crawl_db ? crawl_db : "").dump());
  } catch (const std::exception& e) {
    return zelto::malloc_copy(
        Json{{"error", std::string("The crawl store could not be read: ") + e.what()}}.dump());
  } catch (...) {
    return zelto::malloc_copy(Json{{"error", "The crawl store could not be read."}}.dump());
  }
}

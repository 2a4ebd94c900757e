// Image sampling: while a crawl runs the user can limit the images it
// fetches to those used by N pages of each address group (OPTS
// sample_images; 0 fetches every image). The sample is built from the
// pages fetched so far and grows, first come first served in fetch order,
// while a group has room. Nothing of it is stored: a resumed crawl
// rebuilds it from its responses.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace zelto::sql {
class Db;
}

namespace zelto::crawl {

class Store;

struct ImageSample {
  std::set<std::string> pages;         // addresses whose images are fetched
  std::map<std::string, long long> n;  // address group -> pages in the sample
};

extern ImageSample SAMPLE;

// Rebuilds SAMPLE from the crawl's HTML pages answered with 200, earliest
// fetched first, up to sample_images per address group. Database errors
// reach the caller.
void sample_init(Store& st);
void sample_init(sql::Db& db);

// Whether the images that url uses are fetched; adds url to the sample
// when it answered 200 and its group has room.
bool sample_keeps(std::string_view url, long long status);

}  // namespace zelto::crawl

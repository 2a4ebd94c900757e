// Every stored HTML page of a run (status 200) with its search result, in
// crawl order, searched on several threads; shared by the source search and
// the saved extractions.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/sqlite.h"
#include "crawl_tools.h"
#include "folders/bodies/bodies.h"

namespace zelto::crawltools {

// One stored HTML page of a run: its URL and body hash.
struct StoredPage {
  std::string url, hash;
  std::string content_type;  // the response's Content-Type, as the server sent it
};
// The HTML pages with status 200 whose body was stored, in crawl order.
// Throws zelto::Error when the run has no crawl database.
std::vector<StoredPage> stored_pages(const fs::path& run_dir);

// Reads stored bodies by hash, from the body store or, for a crawl not
// packed yet, its `bodies_raw` table; one reader per thread.
class BodyReader {
 public:
  explicit BodyReader(const fs::path& run_dir);
  // The body, or nullopt when it cannot be read.
  std::optional<std::string> get(const std::string& hash);

 private:
  bodies::RawBodies store_;
  sql::Db db_;
  bool raw_;
};

// libxml2's shared state set up before worker threads parse, and the
// calling thread's error messages silenced.
void prepare_libxml();
void silence_libxml();

std::vector<std::pair<std::string, PageHit>> search_pages(const fs::path& run_dir, const Spec& spec,
                                                          unsigned threads);

}  // namespace zelto::crawltools

// The entry the crawl job calls for its "Extra requests" step.
#include <cstdio>

#include "after_crawl.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"

namespace {

// The copy is bounded by size, closing zero included, so a longer text arrives cut short. A null
// answer or a size of 0 writes nothing.
void put(char* answer, std::size_t size, const std::string& text) {
  if (answer && size) std::snprintf(answer, size, "%s", text.c_str());
}

}  // namespace

extern "C" int zelto_fetch_step(const char* run, const char* hosts, const char* key, double rps,
                                char* answer, std::size_t size) {
  using namespace zelto;
  try {
    fetch::RunOptions o;
    o.run = run ? run : "";
    o.hosts = fetch::split_hosts(hosts ? hosts : "");
    // Only a null key falls back to the stored secret; an empty one passed in stays empty.
    o.key = key ? strip(key) : secrets::secret_get(fetch::INDEXNOW_KEY_ITEM).value_or("");
    o.rps = rps;
    put(answer, size, fetch::main(o));
    return 0;
  } catch (const std::exception& e) {
    put(answer, size, e.what());
    return 1;
  }
}

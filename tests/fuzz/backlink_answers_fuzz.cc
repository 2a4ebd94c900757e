// The backlink providers' adapters over any answer, served by a loopback
// stand-in of the four APIs on 127.0.0.1: the first byte picks the provider
// (Ahrefs, Moz, Majestic, Semrush), the second the status, the rest is the
// body every request gets. Each answer is read into metrics for the asked
// addresses only, or refused with a sentence naming the provider.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "sources/backlinks/backlinks.h"
#include "stand_in.h"

// The picking bytes first, then the answer.
#define ZELTO_JSON_PREFIX 2
#include "json_mutator.h"

namespace {

namespace bl = zelto::backlinks;

const std::vector<std::string> URLS = {"https://www.example.com/", "https://www.example.com/shop/",
                                       "https://www.example.com/blog/post-1"};

void aim_at_stand_in() {
  static const bool aimed = [] {
    const std::string at = zelto::fuzzing::StandIn::shared().base();
    for (const char* name : {"ZELTO_ENDPOINT_AHREFS_API", "ZELTO_ENDPOINT_MOZ_API",
                             "ZELTO_ENDPOINT_MAJESTIC_API", "ZELTO_ENDPOINT_SEMRUSH_API"})
      ::setenv(name, at.c_str(), 1);
    return true;
  }();
  (void)aimed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  aim_at_stand_in();
  std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  zelto::fuzzing::StandIn::shared().answer(zelto::fuzzing::status_of(data[1]), body,
                                           data[0] % 4 == 3 ? "text/plain" : "application/json");
  constexpr bl::Adapter ADAPTERS[] = {bl::ahrefs, bl::moz, bl::majestic, bl::semrush};
  const bool majestic = data[0] % 4 == 2;
  try {
    const bl::Metrics metrics = ADAPTERS[data[0] % 4]("key-1", URLS);
    // Majestic names each item itself; the others answer in the asked order.
    if (!majestic && metrics.size() > URLS.size()) __builtin_trap();
    for (const auto& [url, record] : metrics) {
      if (!record.is_object() || !record.contains("rating")) __builtin_trap();
    }
  } catch (const zelto::Error&) {
    // The sentence the user reads.
  }
  return 0;
}

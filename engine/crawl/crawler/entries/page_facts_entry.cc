// The page facts entry of the crawler module (see page_facts_entry.h).
#include "page_facts_entry.h"

#include <cstdlib>
#include <cstring>

#include "core/c_text.h"
#include "core/json.h"
#include "core/text.h"
#include "html/page_facts.h"

namespace {

// Splits at line feeds and drops empty lines: "a\n\nb" gives "a" and "b", and null gives an empty
// list.
std::vector<std::string> lines_of(const char* text) {
  std::vector<std::string> out;
  if (!text) return out;
  std::string_view rest(text);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty()) out.emplace_back(line);
    // The last line may lack a line feed; without this exit, npos + 1 would wrap to 0, nothing
    // would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

zelto::Json facts_json(const zelto::crawl::PageFacts& facts) {
  using zelto::Json;
  Json out = Json::object();
  // Each list is created before it is filled, so a page without such facts still has the key, with
  // [].
  out["hreflang"] = Json::array();
  for (const auto& [lang, target] : facts.hreflang)
    out["hreflang"].push_back(Json::array({lang, target}));
  out["schema"] = facts.schema;
  out["images"] = Json::array();
  // An absent alt becomes null and an empty one stays "", so the caller can tell them apart.
  for (const auto& img : facts.images)
    out["images"].push_back(Json::array({img.src, img.alt ? Json(*img.alt) : Json(nullptr)}));
  out["local"] = Json::array();
  for (const auto& e : facts.local)
    out["local"].push_back({{"type", e.type}, {"name", e.name}, {"phone", e.phone}});
  return out;
}

}  // namespace

extern "C" char* zelto_page_facts(const char* url, const char* body, std::size_t body_size,
                                  const char* link_headers) {
  try {
    // The body is bounded by body_size, so it may contain zero bytes and needs no terminator.
    auto facts = zelto::crawl::page_facts(url ? url : "", std::string_view(body, body_size),
                                          lines_of(link_headers));
    std::string text = facts_json(facts).dump();
    char* out = zelto::malloc_copy(text);
    return out;
  } catch (...) {
    return nullptr;  // no exception crosses into the host
  }
}

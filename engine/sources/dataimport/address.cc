// Page addresses of a report made absolute against the crawl's start
// address: relative references resolved as RFC 3986 section 5.2 says
// (through the reader the Markdown export and the Analytics source share),
// an address that begins "http://" or "https://" left as it is.
#include "core/reference.h"
#include "core/regex.h"
#include "dataimport.h"

namespace zelto::dataimport {

Absu absu_for(const std::string& start) {
  if (start.empty()) return [](const std::string& u) { return u; };
  return [start](const std::string& u) {
    static const Regex kWebAddress("https?://");
    if (kWebAddress.match(u)) return u;
    return resolve_reference(u, start);
  };
}

}  // namespace zelto::dataimport

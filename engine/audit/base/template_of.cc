/*
 * Sorts out URLs without a response or a body before any parsing; a body that gives no document
 * goes on as a null tree.
 */
#include "template_of.h"

#include "crawl.h"
#include "crawl/templates/zelto_templates.h"

namespace zelto::checks {

std::pair<std::string, std::string> template_of(Crawl& crawl, const std::string& url) {
  if (!crawl.resp().count(url)) return {"not-fetched", ""};
  if (!crawl.raw(url)) return {"no-body", ""};
  auto doc = crawl.doc(url);
  return templates::template_of_doc(url, doc ? doc->raw() : nullptr);
}

}  // namespace zelto::checks

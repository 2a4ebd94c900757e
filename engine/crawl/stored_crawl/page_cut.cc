/*
 * Finds pages whose stored size passes the parse limit, and the elements on the path to the tree's
 * last node.
 */
#include "page_cut.h"

namespace zelto::checks {

bool over_limit(Crawl& c, const std::string& u) {
  const Response* resp = c.response(u);
  return resp != nullptr && resp->size > static_cast<std::int64_t>(kPageLimit);
}

std::unordered_set<const void*> open_at_cut(const crawl::Doc& d) {
  std::unordered_set<const void*> out;
  // The parentheses make last() count over the whole document, not within each parent.
  auto last = d.root().xpath("(//node())[last()]");
  if (last.empty()) return out;
  for (const crawl::Node& n : last.front().xpath("ancestor-or-self::*")) out.insert(n.raw());
  return out;
}

}  // namespace zelto::checks

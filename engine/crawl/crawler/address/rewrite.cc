// Rewrite rules, case folding and the off-site rewrite `moved`.
#include "address/rewrite.h"

#include "address/pattern_search.h"
#include "address/url.h"
#include "common/crawl_options.h"
#include "core/errors.h"
#include "core/text.h"

namespace zelto::crawl {

std::string rewrite_address(std::string_view address) {
  std::string out(address);
  if (address.size() > kSearchCap) return out;
  for (const RewriteRule& rule : OPTS.rewrite) {
    try {
      out = rule.pattern.sub(rule.replacement, out);
    } catch (const PatternError&) {
      // Replacements are checked when the rules are set; one that still
      // fails leaves the address as the earlier rules made it.
    }
  }
  return out;
}

std::string fold_case(std::string_view address) {
  return lower(address);
}

std::string moved(std::string_view u, std::string_view kind, std::string_view root_host) {
  std::string same(u);
  if (kind != "html" || OPTS.rewrite.empty()) return same;
  try {
    if (same_site(u, root_host)) return same;
    std::string v = rewrite_address(u);
    if (v != u && same_site(v, root_host)) return v;
  } catch (const UrlError&) {
    // An address that cannot be split is not in the site.
  }
  return same;
}

}  // namespace zelto::crawl

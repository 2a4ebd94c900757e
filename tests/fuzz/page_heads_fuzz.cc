// The audit's readers of a page's header values and head tags over any
// input: its first line is read as an X-Robots-Tag or lang value (its rules
// grouped by the crawler they are for, and the noindex reason), the rest
// as a page whose robots metas, canonicals, titles, descriptions, meta and
// Open Graph tags and headings are read; none may throw or give a value
// longer than the input could decode to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/page_noindex.h"
#include "crawl/crawler/html/html.h"
#include "crawl/stored_crawl/helpers.h"

namespace {

// A byte that is no UTF-8 reads as U+FFFD (three bytes): nothing read may
// be longer than that.
void within(const std::vector<std::string>& values, std::size_t size) {
  for (const std::string& v : values)
    if (v.size() > 3 * size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace h = zelto::checks;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view value = input.substr(0, input.find('\n'));
  for (const std::string& d : h::robots_directives(value))
    if (d.size() > value.size()) __builtin_trap();
  for (const zelto::AgentRules& group : zelto::x_robots_rules(value)) {
    if (group.agent.size() > value.size()) __builtin_trap();
    for (const std::string& rule : group.rules)
      if (rule.size() > value.size()) __builtin_trap();
  }
  (void)zelto::noindex_reason(value, {std::string(value)});
  (void)h::lang_ok(value);
  try {
    zelto::crawl::Doc d = zelto::crawl::parse_html(input);
    for (const std::string& robots : h::robots_metas(d)) (void)h::robots_directives(robots);
    within(h::canon_raw(d), size);
    within(h::titles(d), size);
    within(h::descs(d), size);
    within(h::meta(d, "viewport"), size);
    within(h::prop(d, "og:title"), size);
    within(h::h1s(d), size);
  } catch (const zelto::Error&) {
    // A body that gives no document at all.
  }
  return 0;
}

// Microdata and RDFa over any page: the structured data group reads every
// item type (top-level or not), the JSON-LD blocks and the microdata errors
// of any document without throwing; each type it gives is text of the page.
// The local group reads its items as nodes, and the facts of each.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audit/groups/local/local.h"
#include "audit/groups/schema_markup/schema_markup.h"
#include "core/errors.h"
#include "crawl/crawler/html/html.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sm = zelto::checks::schema_markup;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  try {
    zelto::crawl::Doc d = zelto::crawl::parse_html(body);
    sm::Blocks blocks = sm::jsonld(d);
    for (bool top_only : {false, true}) {
      for (const std::string& type : sm::types(d, top_only, &blocks)) {
        if (type.size() > size) __builtin_trap();
      }
    }
    (void)sm::errors(d, blocks);
    for (const auto& node : zelto::checks::local::markup_nodes(d))
      (void)zelto::checks::local::node_facts(node, "https://shop.test/");
  } catch (const zelto::Error&) {
    // A body that gives no document at all.
  }
  return 0;
}

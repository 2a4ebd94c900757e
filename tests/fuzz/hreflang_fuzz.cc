// The readers of hreflang annotations over any input: its first line is a
// Link header value, the rest a page. The page facts' pairs (link elements
// and the header), the language probe's alternates of a home page and the
// html lang it asks by, and the code rule over every code read: none may
// throw, and every target read is an absolute address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audit/groups/hreflang/hreflang.h"
#include "crawl/crawler/html/page_facts.h"
#include "crawl/crawler/net/file_probes.h"

namespace {

constexpr std::string_view PAGE = "https://shop.test/en/page?x=1";

void absolute(const std::string& target) {
  if (!target.starts_with("http://") && !target.starts_with("https://")) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace hl = zelto::checks::hreflang;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\n');
  const std::string header(input.substr(0, cut));
  const std::string body(cut == std::string_view::npos ? std::string_view()
                                                       : input.substr(cut + 1));
  const zelto::crawl::PageFacts facts = zelto::crawl::page_facts(PAGE, body, {header});
  for (const auto& [code, target] : facts.hreflang) {
    absolute(target);
    (void)hl::code_problem(code);
  }
  for (const zelto::crawl::Alternate& a :
       zelto::crawl::hreflang_alternates(body, std::string(PAGE))) {
    if (a.code.empty()) __builtin_trap();
    (void)hl::code_problem(a.code);
  }
  (void)hl::probe_lang(body);
  (void)hl::code_problem(header);
  return 0;
}

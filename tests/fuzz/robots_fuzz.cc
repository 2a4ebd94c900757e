// robots.txt parser and matcher: the input's first line is an address, the
// rest the file, asked about by several agents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "crawl/robots/robots.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto nl = in.find('\n');
  std::string_view url = nl == std::string_view::npos ? in : in.substr(0, nl);
  std::string_view file = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  using zelto::robots::Robots;
  Robots r(file);
  (void)zelto::robots::canon(url);
  (void)zelto::robots::compile_rule(url).match(zelto::robots::match_text(url));
  for (const char* agent : {"ZeltoBot", "Googlebot-Image/1.0", "*", ""}) {
    try {
      (void)r.allowed(url, agent);
      (void)r.allowed("http://fuzz.test/" + std::string(url), agent);
    } catch (const zelto::ParseError&) {
      // an address with an unbalanced bracket: the documented answer
    }
    (void)r.rules_for(agent).size();
  }
  (void)Robots::from_setting(file);
  (void)zelto::robots::strip_bom(file);
  return 0;
}

// What a page declares about itself before anything is read: its
// character encoding, its language, and the retired AJAX crawling meta.
#include <algorithm>

#include "core/regex.h"
#include "core/text.h"
#include "frame.h"

namespace zelto::checks::indexation {

namespace {

const Regex META_CHARSET(R"(<meta[^>]+charset\s*=)", Regex::IGNORECASE);
constexpr std::size_t kCharsetWindow = 1024;

}  // namespace

Answer charset(Crawl& c, const std::string& u) {
  for (const auto& v : c.header(u, "content-type")) {
    if (ascii_lower(v).find("charset=") != std::string::npos) return {};
  }
  auto raw = c.raw(u);
  std::string body = raw ? raw->substr(0, kCharsetWindow) : "";
  for (std::string_view bom : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
    if (body.starts_with(bom)) return {};
  }
  // The pattern is ASCII; a window cut inside a character must not stop it.
  if (META_CHARSET.test(repair_utf8(body))) return {};
  return "no charset in a BOM, the Content-Type header or a <meta charset> in the first 1024 "
         "bytes";
}

void declaration_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  const PageList& pages = r->allhtml;
  store(R, "IN-053",
        needs_headers(
            c, pages, [&c](const std::string& u) { return charset(c, u); }, "raw HTML + headers",
            true));
  store(R, "IN-054", check_pages(c, pages, [&c](const std::string& u, const Doc*) -> Answer {
          auto lang = c.html_attr(u, "lang");
          if (!lang) return "<html> has no lang attribute";
          if (strip(*lang).empty()) return "<html lang> is empty";
          return {};
        }));
  store(R, "IN-074B", check_pages(c, pages, [r](const std::string& u, const Doc* d) -> Answer {
          const auto& metas = r->marks(u, *d).metas;
          if (std::none_of(metas.begin(), metas.end(),
                           [](const auto& m) { return m.first == "fragment"; })) {
            return {};
          }
          return "meta name=fragment content=! (old AJAX crawling scheme)";
        }));
}

}  // namespace zelto::checks::indexation

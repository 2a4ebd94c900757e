// The page texts a saved prompt hands to its model.
#include "core/errors.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "prompts.h"

namespace zelto::prompts {

namespace {

// Reduces a stored page to the texts a model is given. Title, description and headings come from
// the parsed tree whatever the kind, and pass through collapse, which relies on is_space to
// recognise Unicode spaces too. The kind then selects the body, and the limit applies to that body
// alone.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// A gap is only remembered, and written once another character follows, so spaces at either end
// vanish: "  a \n b " becomes "a b".
std::string collapse(std::string_view s) {
  std::u32string in = to_u32(s), out;
  bool gap = false;
  for (char32_t c : in) {
    if (is_space(c)) {
      gap = !out.empty();
      continue;
    }
    if (gap) out += U' ';
    gap = false;
    out += c;
  }
  return from_u32(out);
}

const std::vector<std::string_view> BOILERPLATE = {"nav",   "header",   "footer", "script",
                                                   "style", "noscript", "form",   "aside"};

}  // namespace

PageText page_input(const std::string& body, const std::string& kind, std::size_t limit) {
  if (strip(body).empty()) throw ParseError("the stored page is empty");
  crawl::Doc d = crawl::parse_html(body);
  crawl::Node root = d.root();
  PageText t;
  auto titles = root.xpath(".//title");
  if (!titles.empty()) t.title = collapse(titles.front().text());
  // Only the letters of the word itself are lowered, which is enough for "Description" or
  // "DESCRIPTION" to match.
  auto descs =
      root.xpath("//meta[translate(@name,'DESCRIPTON','descripton')='description']/@content");
  if (!descs.empty()) t.desc = collapse(descs.front().text_content());
  auto h1s = root.xpath("//h1");
  for (std::size_t i = 0; i < h1s.size() && i < 2; ++i) {
    t.h1 += (i ? " " : "") + collapse(h1s[i].text_content());
  }
  if (kind == "html") {
    t.main = body;
  } else if (kind != "meta") {
    crawl::Node content;
    // The order is a preference: the body is used only when the page has neither a main nor an
    // article element, and the first match of a path wins.
    for (const char* path : {"//main", "//article", "//body"}) {
      auto found = root.xpath(path);
      if (!found.empty()) {
        content = found.front();
        break;
      }
    }
    if (!content) content = root;
    // The text that follows a removed element stays: the content element's
    // text nodes are read around the boilerplate rather than cutting it out.
    std::string text;
    content.each_text(BOILERPLATE, [&](std::string_view s) { text += s; });
    t.main = collapse(text);
  }
  // The cut follows the collapsing, so runs of spaces in a text page don't use up the limit;
  // stored HTML is cut with its spacing intact.
  t.main = first_code_points(t.main, limit);
  return t;
}

}  // namespace zelto::prompts

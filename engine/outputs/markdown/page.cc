// One stored page as a Markdown document: the body decoded and parsed by
// the crawler's parser, the base address worked out, the content element
// picked (a main region, else the only article, else the body), its blocks
// converted, then front matter, a title heading when the content lacks a
// "# " heading, and the text.
#include <cstdio>

#include "core/reference.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "markdown.h"
#include "white_space.h"

namespace zelto::markdown {

namespace {

void append_u_escape(std::string& out, char32_t cp) {
  auto one = [&out](unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04x", v);
    out += buf;
  };
  if (cp >= 0x10000) {
    cp -= 0x10000;
    one(0xD800 + static_cast<unsigned>(cp >> 10));
    one(0xDC00 + static_cast<unsigned>(cp & 0x3FF));
  } else {
    one(static_cast<unsigned>(cp));
  }
}

// Characters a YAML reader refuses inside a quoted value or reads as a
// line break: they are written as escapes even where the rest of the text
// stands as it is.
bool yaml_unsafe(char32_t cp) {
  return (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0xFFFE || cp == 0xFFFF;
}

// A text as a JSON string: ASCII only, or with the characters from U+00A0
// up standing as they are.
std::string json_string(std::string_view text, bool ascii) {
  std::string out = "\"";
  for (char32_t cp : to_u32(repair_utf8(text))) {
    switch (cp) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      default:
        break;
    }
    if (cp < 0x20 || (ascii && cp >= 0x7F) || yaml_unsafe(cp)) {
      append_u_escape(out, cp);
    } else {
      out += from_u32(std::u32string(1, cp));
    }
  }
  return out + "\"";
}

std::string base_address(const Node& doc, const std::string& url) {
  std::vector<std::string> hrefs = doc.xpath_strings("//base[@href]/@href");
  if (hrefs.empty()) return url;
  std::string_view href = trim(hrefs.front());
  return href.empty() ? url : resolve_reference(href, url);
}

// Blocks with text joined by one blank line; longer gaps closed; trimmed.
std::string joined_text(const std::vector<std::string>& blocks) {
  std::string joined;
  for (const std::string& b : blocks) {
    if (!has_text(b)) continue;
    if (!joined.empty()) joined += "\n\n";
    joined += b;
  }
  std::string out;
  out.reserve(joined.size());
  std::size_t at = 0;
  while (at < joined.size()) {
    std::size_t gap = joined.find("\n\n\n", at);
    if (gap == std::string::npos) {
      out.append(joined, at, std::string::npos);
      break;
    }
    out.append(joined, at, gap - at + 2);
    at = joined.find_first_not_of('\n', gap);
    if (at == std::string::npos) break;
  }
  return std::string(trim(out));
}

bool has_top_heading(const std::string& text) {
  return text.starts_with("# ") || text.find("\n# ") != std::string::npos;
}

std::vector<std::string> front_matter(const std::string& url, const std::optional<PageMeta>& meta) {
  std::vector<std::string> lines = {"---", "url: " + json_string(url, true)};
  if (meta) {
    auto text_line = [&lines](std::string_view key, const std::optional<std::string>& v) {
      if (v && !v->empty()) lines.push_back(std::string(key) + ": " + json_string(*v, false));
    };
    text_line("title", meta->title);
    text_line("description", meta->description);
    text_line("canonical", meta->canonical);
    if (meta->status) lines.push_back("status: " + std::to_string(*meta->status));
    text_line("fetched", meta->fetched);
  }
  lines.push_back("---");
  return lines;
}

}  // namespace

ContentRoot content_root(const Node& doc) {
  std::vector<Node> mains = doc.xpath("//main | //*[@role='main']");
  if (!mains.empty()) return {mains.front(), false};
  std::vector<Node> articles = doc.xpath("//article");
  if (articles.size() == 1) return {articles.front(), false};
  std::vector<Node> bodies = doc.xpath("descendant::body[1]");
  return {bodies.empty() ? doc : bodies.front(), true};
}

std::string page_markdown(const std::string& url, std::string_view html_bytes,
                          std::string_view content_type, const std::optional<PageMeta>& meta) {
  std::string encoding = crawl::html_encoding(html_bytes, content_type);
  crawl::Doc doc = crawl::parse_html(html_bytes, encoding);
  Node root = doc.root();
  MD md(base_address(root, url));
  ContentRoot content = content_root(root);
  std::vector<std::string> blocks;
  md.blocks(content.el, blocks, content.top_body);
  std::string text = joined_text(blocks);

  std::string out;
  for (const std::string& l : front_matter(url, meta)) out += l + "\n";
  if (meta && meta->title && !meta->title->empty() && !has_top_heading(text)) {
    out += "# " + repair_utf8(*meta->title) + "\n\n";
  }
  return out + text + "\n";
}

}  // namespace zelto::markdown

// The pickers of media, controls and markup that choose pages for the AI
// reader: each gives (why the page was picked, excerpt) or nothing.
#include "audit/groups/page_basics/text_measures.h"
#include "core/numbers.h"
#include "core/text.h"
#include "pick.h"

namespace zelto::checks::reading {

namespace {

// Chooses pages for questions about media, controls and markup, mostly by an XPath query over the
// whole page or its main part. A picker returns nothing when its signs are absent, and otherwise a
// reason that counts the finds and an excerpt that describes the first few. Element descriptions
// are built by small local helpers, and the excerpt often ends with page text for context.
// Expressions with re:test go through xpath_re, and p_multimodal and p_info_media start from the
// same media_items list.
constexpr std::size_t kShown = 6;
constexpr std::size_t kPageText = 1500;

const Regex TRANSCRIPT("transcript", Regex::IGNORECASE);

std::string joined(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
  return out;
}

// bracket takes optional values so that it can also list missing ones; this wraps a list in which
// nothing is missing.
std::vector<std::optional<std::string>> some(const std::vector<std::string>& v) {
  return {v.begin(), v.end()};
}

// "{'name': 'value', ...}" of an element's attributes in their order.
std::string brace(const Node& el) {
  std::string out = "{";
  bool any = false;
  for (const auto& [k, v] : el.attrs()) {
    if (any) out += ", ";
    out += quote(k) + ": " + quote(v);
    any = true;
  }
  return out + "}";
}

std::string with_page_text(const std::vector<std::string>& items, const Doc& d) {
  return clip(joined(items, " | ") + "\nPAGE TEXT: " + head(page_text(d), kPageText));
}

}  // namespace

// Takes native videos and frames whose src names one of three video hosts. The reason counts them
// in full, the excerpt describes five at most.
Picked p_video(Crawl&, const std::string&, const Doc& d) {
  auto set = d.root().xpath(
      "//video | //iframe[contains(@src,'youtube') or contains(@src,'vimeo') or "
      "contains(@src,'wistia')]");
  if (set.empty()) return std::nullopt;
  std::vector<std::string> items;
  for (std::size_t i = 0; i < set.size() && i < 5; ++i) {
    const Node& el = set[i];
    std::vector<std::string> at;
    // Lists only attributes that are present. A bare muted is present with an empty value, so it
    // still shows up, while a missing one leaves no trace.
    for (const char* name : {"src", "title", "muted", "autoplay"})
      if (auto v = el.attr(name)) at.push_back(std::string(name) + "=" + quote(*v));
    std::string item = "<" + el.tag() + " " + joined(at, " ") + "> ";
    if (el.tag() == "video") {
      std::vector<std::optional<std::string>> kinds;
      // A track without a kind is kept as an empty value, so the list has as many entries as there
      // are tracks.
      for (const Node& t : el.xpath(".//track")) kinds.push_back(t.attr("kind"));
      item += "tracks: " + bracket(kinds);
    } else {
      item +=
          "tracks: unknown (an embedded player: its captions are kept by the video host, not in "
          "this HTML)";
    }
    items.push_back(item);
  }
  return std::make_pair(counted(set.size(), "video"), with_page_text(items, d));
}

Picked p_video_only(Crawl&, const std::string&, const Doc& d) {
  // Muted or without a track is only a hint, which is why the reason says that the video may have
  // no sound.
  auto set = d.root().xpath("//video[@muted or not(.//track)]");
  if (set.empty()) return std::nullopt;
  std::vector<std::string> items;
  for (std::size_t i = 0; i < set.size() && i < 5; ++i)
    items.push_back("<video " + set[i].get("src") +
                    " muted=" + (set[i].has_attr("muted") ? "True" : "False") + ">");
  return std::make_pair(
      std::string("a video that may have no sound (muted, or no captions track): whether it has "
                  "an audio track is not in the HTML"),
      with_page_text(items, d));
}

// Looks for elements that behave like controls but declare no role. The union is a node-set, so a
// div with both onclick and aria-expanded is counted once. Native controls are excluded in the
// third path, as they may carry these states without a role; a link is native only if it has an
// href.
Picked p_custom_control(Crawl&, const std::string&, const Doc& d) {
  auto set = d.root().xpath(
      "//div[@onclick or @tabindex][not(@role)] | //span[@onclick or @tabindex][not(@role)] | "
      "//*[@aria-expanded or @aria-pressed or @aria-selected][not(@role)][not(self::button or "
      "self::a[@href] or self::input or self::select or self::textarea or self::summary or "
      "self::details)]");
  if (set.empty()) return std::nullopt;
  std::vector<std::string> items;
  for (std::size_t i = 0; i < set.size() && i < kShown; ++i)
    items.push_back("<" + set[i].tag() + " " + brace(set[i]) + ">" +
                    cut_code_points(text(set[i]), 60));
  return std::make_pair(counted(set.size(), "element") + " acting as controls",
                        clip(joined(items, " | ")));
}

Picked p_css_bg(Crawl&, const std::string&, const Doc& d) {
  // Only inline style attributes are seen, not style sheets. The url( test keeps out backgrounds
  // that are just a colour.
  auto set = d.root().xpath(
      "//*[contains(@style,'background-image') or "
      "contains(@style,'background:')][contains(@style,'url(')]");
  if (set.empty()) return std::nullopt;
  std::vector<std::string> items;
  for (std::size_t i = 0; i < set.size() && i < kShown; ++i)
    items.push_back("<" + set[i].tag() +
                    " style=" + quote(cut_code_points(set[i].get("style"), 120)) + "> " +
                    cut_code_points(text(set[i]), 80));
  return std::make_pair(counted(set.size(), "element") + " with a CSS background picture",
                        clip(joined(items, " | ")));
}

Picked p_semantic_key(Crawl&, const std::string&, const Doc& d) {
  // Sets no condition of its own: a page given to it is always picked.
  return std::make_pair(std::string("a key page"), clip(page_text(d)));
}

Picked p_img_alt_empty(Crawl&, const std::string&, const Doc& d) {
  std::vector<Node> kept;
  // The test matches an alt that is present and empty. An image with no alt at all is left to
  // p_multimodal.
  for (const Node& img : page_main(d).xpath(".//img[@alt='']"))
    if (digit_width(img.attr("width")) > 40) kept.push_back(img);
  if (kept.empty()) return std::nullopt;
  std::vector<std::string> items;
  for (std::size_t i = 0; i < kept.size() && i < kShown; ++i) {
    const Node& img = kept[i];
    const Node parent = img.parent();
    items.push_back("<img src=" + quote(img.attr("src")) +
                    " width=" + img.attr("width").value_or("None") +
                    "> near: " + cut_code_points(parent ? text(parent) : "", 120));
  }
  return std::make_pair(counted(kept.size(), "image") + " with alt=\"\" in the main content",
                        clip(joined(items, " | ")));
}

// Joins three groups that cannot overlap: the images in media_items matched on their alt text,
// those added here have no alt, and videos are in neither. So no element is counted twice, and the
// excerpt shows them in this order of groups.
Picked p_multimodal(Crawl&, const std::string&, const Doc& d) {
  std::vector<Node> items = media_items(d);
  for (const Node& img : page_main(d).xpath(".//img[not(@alt)]"))
    if (!in_chrome(img) && digit_width(img.attr("width")) > 40) items.push_back(img);
  for (const Node& v : d.root().xpath("//video"))
    if (!in_chrome(v)) items.push_back(v);
  if (items.empty()) return std::nullopt;
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < items.size() && i < kShown; ++i) {
    const Node& el = items[i];
    std::string src = el.get("src");
    // A link to a PDF has its address in href and not src.
    if (src.empty()) src = el.get("href");
    shown.push_back("<" + el.tag() + " alt=" + quote(el.attr("alt")) +
                    " src=" + quote(cut_code_points(src, 80)) + ">");
  }
  return std::make_pair(
      std::to_string(items.size()) + " image, video, PDF or frame (some with no alt attribute)",
      clip(joined(shown, " | ") + "\nTEXT: " + head(page_text(d), kPageText)));
}

Picked p_audio(Crawl&, const std::string&, const Doc& d) {
  auto set = d.root().xpath(
      "//audio | //iframe[contains(@src,'soundcloud') or contains(@src,'spotify') or "
      "contains(@src,'podcast')]");
  if (set.empty()) return std::nullopt;
  const std::string whole = page_text(d, false);
  std::vector<std::string> links;
  for (const Node& a : d.root().xpath("//a[@href]")) {
    const std::string t = text(a), href = a.get("href");
    // The word may stand in the link text or only in its address. Five links are kept at most, and
    // their text is cut so that the address stays in view.
    if (TRANSCRIPT.test(t + " " + href) && links.size() < 5)
      links.push_back(cut_code_points(t, 60) + " -> " + href);
  }
  std::vector<std::string> items;
  for (std::size_t i = 0; i < set.size() && i < 4; ++i)
    items.push_back("<" + set[i].tag() + " src=" + quote(set[i].attr("src")) + ">");
  const std::string excerpt =
      joined(items, " | ") +
      "\nTHE WORD 'TRANSCRIPT' ANYWHERE ON THE PAGE: " + (TRANSCRIPT.test(whole) ? "yes" : "no") +
      "\nTRANSCRIPT LINKS: " + bracket(some(links)) + "\nPAGE TEXT (" +
      format_thousands(static_cast<std::int64_t>(chars_of(whole))) +
      " characters in all): " + head(page_text(d), kPageText);
  return std::make_pair(counted(set.size(), "audio item"), clip(excerpt));
}

// Looks from two sides for content that is not in the HTML: from a collapsed control or tab to the
// element it names, and from tab panels that are nearly empty themselves.
Picked p_hidden(Crawl&, const std::string&, const Doc& d) {
  std::vector<std::string> labels;
  Node root = d.root();
  for (const Node& ctl : root.xpath("//*[@aria-controls][@aria-expanded='false' or @role='tab']")) {
    if (in_chrome(ctl)) continue;
    // aria-controls may name several ids separated by blanks; only the first is followed.
    const auto ids = split_whitespace(ctl.get("aria-controls"));
    if (!ids.empty()) {
      // The id is passed as a variable and not written into the expression, so a quote inside it
      // cannot break the XPath.
      auto found = root.xpath("//*[@id=$i]", {{"i", ids[0]}});
      // Twenty characters or more in the target mean that the content is already there. A missing
      // target, or one with less text, leads to the label being recorded.
      if (!found.empty() && chars_of(text(found[0])) > 19) continue;
    }
    labels.push_back(cut_code_points(text(ctl), 120));
  }
  for (const Node& panel : root.xpath("//*[@role='tabpanel']")) {
    const std::string t = text(panel);
    if (chars_of(t) <= 19 && !in_chrome(panel)) labels.push_back(cut_code_points(t, 120));
  }
  if (labels.empty()) return std::nullopt;
  std::vector<std::string> shown(labels.begin(), labels.begin() + std::min(labels.size(), kShown));
  return std::make_pair(
      std::to_string(labels.size()) +
          " tab or accordion whose content is not in the HTML (it loads after "
          "a click)",
      clip("LABELS: " + joined(shown, " | ") + "\nVISIBLE START: " + head(page_text(d), 1000)));
}

// Looks for a title put into the table as its first row. That row must have exactly one cell, a
// later row more than one, and the cell must span at least the widest row: colspan 3 over rows of
// 3 cells is picked, over a row of 4 it is not.
Picked p_table_caption(Crawl&, const std::string&, const Doc& d) {
  for (const Node& table : d.root().xpath("//table")) {
    auto rows = table.xpath(".//tr");
    if (rows.size() < 2) continue;
    auto first = rows[0].xpath("./th|./td");
    std::size_t widest = 0;
    // Starts at the second row, as the first is the candidate for the title. Width is the number
    // of cells in a row, without adding up their own colspans.
    for (std::size_t i = 1; i < rows.size(); ++i)
      widest = std::max(widest, rows[i].xpath("./th|./td").size());
    if (first.size() != 1 || widest <= 1) continue;
    const std::string span = strip(first[0].get("colspan"));
    // A colspan that is no whole number stops the picker (the page is not
    // picked), as the run counts any error inside a picker.
    long long n = 1;
    if (!span.empty()) {
      std::size_t used = 0;
      n = std::stoll(span, &used);
      // stoll stops quietly at the first character it cannot use, so "3px" gives 3 with one
      // character read of three. Comparing the lengths catches this; text with no leading number
      // makes stoll throw by itself.
      if (used != span.size())
        throw std::invalid_argument("The colspan \"" + span + "\" is no whole number.");
    }
    if (n < static_cast<long long>(widest)) continue;
    return std::make_pair(std::string("a table whose first row is one cell across all columns"),
                          clip(text(table), 600));
  }
  return std::nullopt;
}

// Collects three kinds of structure that is only drawn: bold lines standing in for headings,
// paragraphs that begin like bullets, and small tables without header cells. One kind is enough to
// pick the page.
Picked p_semantic(Crawl&, const std::string&, const Doc& d) {
  Node root = d.root();
  std::vector<std::string> bold, bullets;
  // The paragraph must hold a single element, bold, whose text equals the whole paragraph and is
  // shorter than 80 characters. A bold word within a sentence therefore does not count.
  for (const Node& p :
       root.xpath("//p[count(*)=1][b or strong][string-length(normalize-space(.)) < "
                  "80][normalize-space(.) = normalize-space(b | strong)]"))
    bold.push_back(text(p));
  for (const Node& p : root.xpath("//p[starts-with(normalize-space(.), '\u2022') or "
                                  "starts-with(normalize-space(.), '- ') or (br and "
                                  "contains(., '\u2022'))]"))
    bullets.push_back(text(p));
  // A single paragraph with a bullet or dash is no list, so it neither picks the page nor appears
  // in the excerpt.
  if (bullets.size() < 2) bullets.clear();
  auto tables = root.xpath("//table[not(.//th)][count(.//tr) <= 2]");
  if (bold.empty() && bullets.empty() && tables.empty()) return std::nullopt;
  std::vector<std::string> digests;
  for (std::size_t i = 0; i < tables.size() && i < 3; ++i) {
    std::vector<std::string> rows;
    for (const Node& tr : tables[i].xpath(".//tr")) {
      std::vector<std::string> cells;
      // Each cell is cut to 40 characters; a table of two rows reads "a | b / c | d" once joined.
      for (const Node& td : tr.xpath("./td")) cells.push_back(cut_code_points(text(td), 40));
      rows.push_back(joined(cells, " | "));
    }
    digests.push_back(joined(rows, " / "));
  }
  auto five = [](const std::vector<std::string>& v) {
    return std::vector<std::string>(v.begin(), v.begin() + std::min<std::size_t>(v.size(), 5));
  };
  return std::make_pair(std::string("structure written with styling, not HTML"),
                        clip("BOLD LINES: " + bracket(some(five(bold))) +
                             "\nBULLET PARAGRAPHS: " + bracket(some(five(bullets))) +
                             "\nTABLES WITH NO HEADER CELL AND 2 ROWS OR FEWER (" +
                             std::to_string(tables.size()) + "): " + bracket(some(digests))));
}

Picked p_thin(Crawl&, const std::string&, const Doc& d) {
  const std::string t = page_text(d);
  const std::size_t n = count_words(t);
  // The limit itself is not thin: 199 words are picked, 200 are not.
  if (n >= 200) return std::nullopt;
  const std::string note = page_basics::unspaced(t)
                               ? " estimated as letters / 2, the text has no spaces between words"
                               : "";
  return std::make_pair("a low-content page (" + std::to_string(n) + " words" + note +
                            "; common crawler defaults flag under 200)",
                        clip(t));
}

Picked p_howto(Crawl&, const std::string&, const Doc& d) {
  // The set of types decides alone. The nodes gathered below only fill the excerpt.
  if (!types(d).count("HowTo")) return std::nullopt;
  // Must live as long as nodes, which holds pointers into it.
  const JsonLd objects = jsonld(d);
  std::vector<const Json*> nodes;
  for (const auto& n : objects)
    if (n.contains("@type") && n["@type"] == "HowTo") nodes.push_back(&n);
  Node m = page_main(d);
  return std::make_pair(
      std::string("HowTo markup"),
      clip(json_head(nodes, 1200) + "\nORDERED default_list (<ol>) ON THE PAGE: " +
           (m.xpath(".//ol").empty() ? "no" : "yes") + "\nVISIBLE: " + head(page_text(d), 1200)));
}

namespace {

// An svg drawing described by its name, role and the words drawn in it.
std::string svg_label(const Node& e) {
  // Stays empty when there is neither an aria-label nor a title, so quote can tell a missing name
  // from a written one.
  std::optional<std::string> name;
  if (!e.get("aria-label").empty()) {
    name = e.get("aria-label");
  } else {
    // Only a title directly under the svg names the drawing; titles deeper down belong to its
    // parts.
    std::string t = strip(joined(e.xpath_strings("./*[local-name()='title']//text()"), " "));
    if (!t.empty()) name = t;
  }
  // Splitting and joining again folds the line breaks and indents between text elements into
  // single blanks.
  const std::string drawn = joined(
      split_whitespace(joined(e.xpath_strings(".//*[local-name()='text']//text()"), " ")), " ");
  return "<svg name=" + quote(name) + " role=" + quote(e.attr("role")) +
         " words drawn in it: " + quote(cut_code_points(drawn, 160)) + ">";
}

}  // namespace

Picked p_chart(Crawl&, const std::string&, const Doc& d) {
  std::vector<Node> kept;
  for (const Node& el :
       xpath_re(d.root(),
                "//canvas | //svg[@role='img' or .//text][not(ancestor::svg)] | "
                "//img[re:test(@alt, '\\b(chart|graph|diagram|figure)s?\\b', 'i') or re:test(@src, "
                "'(^|[/_.-])(chart|graph)s?([/_.-]|$)', 'i')]")) {
    if (in_chrome(el)) continue;
    // Small or icon-like drawings would otherwise pass for charts, as an svg needs only role img
    // or some text to be selected.
    if (el.tag() == "svg" && icon_svg(el)) continue;
    kept.push_back(el);
  }
  if (kept.empty()) return std::nullopt;
  std::vector<std::optional<std::string>> captions;
  for (const Node& f : d.root().xpath("//figcaption")) {
    if (captions.size() == 3) break;
    captions.push_back(cut_code_points(text(f), 150));
  }
  std::vector<std::string> items;
  for (std::size_t i = 0; i < kept.size() && i < 5; ++i) {
    const Node& el = kept[i];
    items.push_back(el.tag() == "svg" ? svg_label(el)
                                      : "<" + el.tag() + " alt=" + quote(el.attr("alt")) +
                                            " src=" + quote(el.attr("src")) + ">");
  }
  // The list is not empty here, so the choice is only between one and several: "1 chart or graph",
  // "2 charts or graphs".
  const std::string s = kept.size() >= 2 ? "s" : "";
  return std::make_pair(std::to_string(kept.size()) + " chart" + s + " or graph" + s,
                        clip(joined(items, " | ") + "\nDATA TABLES ON THE PAGE: " +
                             std::to_string(d.root().xpath("//table[.//th]").size()) +
                             "\nFIGURE CAPTIONS: " + bracket(captions) +
                             "\nTEXT NEAR: " + head(page_text(d), kPageText)));
}

Picked p_info_media(Crawl&, const std::string&, const Doc& d) {
  const auto items = media_items(d);
  if (items.empty()) return std::nullopt;
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < items.size() && i < kShown; ++i) {
    std::string v;
    // Shows the first value that is not empty: the alt of an image, the href of a PDF link, the
    // src of a frame. A canvas with none of them is shown by its tag alone.
    for (const char* a : {"alt", "href", "src"}) {
      v = items[i].get(a);
      if (!v.empty()) break;
    }
    shown.push_back("<" + items[i].tag() + " " + v + ">");
  }
  return std::make_pair(
      std::to_string(items.size()) + " image, PDF, canvas or frame that may hold key facts",
      clip(joined(shown, " | ") + "\nTEXT: " + head(page_text(d), kPageText)));
}

}  // namespace zelto::checks::reading

/*
 * Builds a table of awkward HTML pages next to the links and anchor texts expected from them, and
 * serves that table as a site. The bodies are put together from small string helpers the first
 * time the table is asked for, then kept for the life of the process. Serving walks the same
 * table, so the start page, the case pages and the pages behind their links stay in step with what
 * a parser test compares against.
 */
#include "hostile_pages.h"

#include <set>
#include <string_view>

namespace zelto::testkit {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

std::string page(std::string_view inside) {
  return "<!doctype html><html><head><title>Hostile</title></head><body>" + std::string(inside) +
         "</body></html>";
}

std::string link(std::string_view path, std::string_view text) {
  return "<a href=\"" + std::string(path) + "\">" + std::string(text) + "</a>";
}

std::vector<HostilePage> build() {
  using namespace std::string_literals;
  std::vector<HostilePage> cases;
  cases.push_back(
      {"/deep-300",
       page(link("/deep/before", "before") + repeat("<div>", 300) + link("/deep/inside", "inside") +
            repeat("</div>", 300) + link("/deep/after", "after")),
       {"/deep/before", "/deep/inside", "/deep/after"},
       {"before", "inside", "after"},
       "300 open elements, past the parser's old limit of 256"});
  cases.push_back(
      {"/deep-unclosed",
       page(repeat("<span>", 2000) + link("/deep/bottom", "bottom") + link("/deep/last", "last")),
       {"/deep/bottom", "/deep/last"},
       {"bottom", "last"},
       "2,000 elements never closed"});
  // The s suffix matters: a plain "\0" would convert as an empty C string and the NUL would never
  // reach the page.
  cases.push_back({"/nul-between",
                   page(link("/nul/1", "one") + "\0"s + link("/nul/2", "two")),
                   {"/nul/1", "/nul/2"},
                   {"one", "two"},
                   "a NUL byte between two tags"});
  // The suffix covers the whole literal here, as a conversion from a plain char pointer would end
  // the page right after title="x. The escape stops at y because y is no octal digit.
  cases.push_back({"/nul-attribute",
                   page("<a title=\"x\0y\" href=\"/nul/3\">three</a>"s + link("/nul/4", "four")),
                   {"/nul/3", "/nul/4"},
                   {"three", "four"},
                   "a NUL byte inside an attribute value"});
  // The served bytes hold fi, a NUL and ve, while the expected anchor text is the joined word.
  cases.push_back({"/nul-text",
                   page("<a href=\"/nul/5\">fi\0ve</a>"s + link("/nul/6", "six")),
                   {"/nul/5", "/nul/6"},
                   {"five", "six"},
                   "a NUL byte in the anchor text, dropped as a browser drops it"});
  cases.push_back({"/deep-text-around",
                   page(repeat("<div>w ", 600) + "one <b></b>two <i><u></u></i>three " +
                        link("/deep/around", "around")),
                   {"/deep/around"},
                   {"around"},
                   "text before and after elements opened past the deepest level a browser nests"});
  cases.push_back({"/wide-class",
                   wide_class_page(40, 4000, 600),
                   {},
                   {},
                   "a long class attribute around many links, nested 600 deep"});
  // The links are filled in after the push because they are numbered. The 40 must equal the first
  // argument of wide_class_page above, and the reference holds only until another case is pushed,
  // which may move the elements.
  HostilePage& wide = cases.back();
  for (int i = 0; i < 40; ++i) wide.links.push_back("/wide/" + std::to_string(i));
  return cases;
}

}  // namespace

std::string wide_class_page(std::size_t links, std::size_t class_bytes, std::size_t depth) {
  std::string cls;
  cls.reserve(class_bytes);
  // Adds whole class names (c0, c1, ...) until the length is reached, so the value can run past
  // class_bytes by part of a name: 4 gives the 6 bytes "c0 c1 ". The 4000 of the table is met
  // exactly, at c821.
  for (std::size_t n = 0; cls.size() < class_bytes; ++n) cls += "c" + std::to_string(n) + " ";
  std::string inside = "<nav>" + repeat("<div>", depth) + "<div class=\"" + cls + "\">";
  for (std::size_t i = 0; i < links; ++i) {
    inside += "<p><a href=\"/wide/" + std::to_string(i) + "\">w" + std::to_string(i) + "</a></p>";
  }
  // Closes the element with the class first and then the depth plain ones, mirroring the order in
  // which they were opened.
  inside += "</div>" + repeat("</div>", depth) + "</nav>";
  return page(inside);
}

const std::vector<HostilePage>& hostile_pages() {
  static const std::vector<HostilePage> cases = build();
  return cases;
}

void serve_hostile_pages(FixtureServer& server) {
  std::string start;
  std::set<std::string> targets;
  for (const HostilePage& c : hostile_pages()) {
    server.answer(c.path, Answer::html(c.body));
    start += link(c.path, c.what);
    // Cases may name the same link, and the set keeps one copy. The target pages are answered
    // after the loop, once every case has added its links.
    targets.insert(c.links.begin(), c.links.end());
  }
  for (const std::string& t : targets) server.answer(t, Answer::html(page("<p>ok</p>")));
  server.answer("/", Answer::html(page(start)));
}

}  // namespace zelto::testkit

// Printing the report to PDF through the browser child: a headless browser,
// one page whose every request is aborted, the document set as its content,
// printed with the report's paper, margins and footer.
#include <cstdio>

#include "browser/client/client.h"
#include "core/files.h"
#include "folders/paths/paths.h"
#include "report.h"

namespace zelto::report {

namespace {

// The styles are inline because the browser prints this template apart from the document, whose
// style sheet does not reach it. The footer's text goes between head and tail.
constexpr std::string_view FOOTER_HEAD =
    "<div style=\"width:100%;font:7.5pt -apple-system,Helvetica,sans-serif;color:#8A8E9A;"
    "padding:0 14mm;display:flex;justify-content:space-between\"><span>";
// The browser fills in the elements of class pageNumber and totalPages while printing, so the
// names must stay as they are.
constexpr std::string_view FOOTER_TAIL =
    "</span><span><span class=\"pageNumber\"></span> / <span "
    "class=\"totalPages\"></span></span></div>";
constexpr std::size_t REASON_CHARS = 160;

// The footer is drawn inside the bottom margin, so that margin must stay tall enough for its line.
const Json MARGINS = {{"top", "14mm"}, {"bottom", "16mm"}, {"left", "14mm"}, {"right", "14mm"}};

// Keeps a browser's long, many-lined error to one short piece that fits in a sentence. The limit
// counts bytes.
std::string first_line(const std::string& text) {
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  return line.substr(0, REASON_CHARS);
}

[[noreturn]] void cannot_start(const std::string& why) {
  throw LaunchError(std::string(paths::CHROME_NAME) + " could not be started on " +
                    std::string(paths::THIS) +
                    " (is it installed?), so the PDF could not be made: " + first_line(why));
}

// Any BrowserError raised here, from building the arguments to the call itself, leaves as the
// LaunchError of cannot_start.
void launch(browser::Child& child, const PrintLimits& limits) {
  Json args = Json::object();
  try {
    Json how = paths::chrome_launch();
    args["launch"] = how;
    args["headless"] = true;
    // The fallback path is sent only along with a channel, and only when chrome_path finds one.
    if (how.contains("channel")) {
      if (auto path = paths::chrome_path()) args["fallback_path"] = *path;
    }
    child.call("launch", args, limits.launch_s);
  } catch (const browser::BrowserError& e) {
    // A timeout is told by the seconds waited; any other failure by the first line of its own
    // message.
    cannot_start(e.kind == "timeout"
                     ? "the browser did not start within " +
                           std::to_string(static_cast<int>(limits.launch_s)) + " seconds"
                     : std::string(e.what()));
  }
}

}  // namespace

// Plain text: to_pdf escapes it when it builds the footer template. Without an agency the line
// starts at "SEO audit of".
std::string footer_text(const Summary& s) {
  std::string t = s.agency.empty() ? "" : s.agency + " \u00b7 ";
  return t + "SEO audit of " + s.host +
         " \u00b7 Automated analysis by Zelto SEO Platform: suggestions to review before applying";
}

// Only the exact text "A4" selects A4; "a4", a value that is not text or a missing key gives
// Letter.
std::string paper_of(const Json& spec) {
  auto it = spec.find("paper");
  return it != spec.end() && it->is_string() && it->get<std::string>() == "A4" ? "A4" : "Letter";
}

// Reads the count from the PDF's own bytes: "/Type /Page" followed by ">" counts, while "/Type
// /Pages", the page tree's node, does not.
int count_pages(std::string_view pdf) {
  // "/Type", blanks, "/Page" and one byte that is not "s", without overlaps.
  constexpr std::string_view TYPE = "/Type", PAGE = "/Page", BLANKS = " \t\n\r\f\v";
  int n = 0;
  std::size_t at = 0;
  while ((at = pdf.find(TYPE, at)) != std::string_view::npos) {
    std::size_t p = at + TYPE.size();
    while (p < pdf.size() && BLANKS.find(pdf[p]) != std::string_view::npos) ++p;
    // p is at most pdf.size() here, so compare can't throw. A "/Page" that ends the data is not
    // counted, as no byte follows it.
    if (pdf.compare(p, PAGE.size(), PAGE) == 0 && p + PAGE.size() < pdf.size() &&
        pdf[p + PAGE.size()] != 's') {
      ++n;
      at = p + PAGE.size() + 1;
    } else {
      // Steps over "/Type" alone, so a match that starts right after it is still found.
      at += TYPE.size();
    }
  }
  return n;
}

// Returns the number of pages printed. The file is written last, from the complete decoded bytes,
// so a failed launch, load or print leaves whatever was at path untouched.
int to_pdf(const std::string& doc, const std::filesystem::path& path, const std::string& paper,
           const std::string& footer, const PrintLimits& limits) {
  browser::Child child;
  launch(child, limits);
  // With every request aborted, the document must carry its own styles and pictures, as logo_uri
  // does with its data address.
  Json ctx = child.call("context", Json{{"rules", Json{{"abort_all", true}}}});
  Json page = child.call("page_open", Json{{"context", ctx.at("context")}});
  // A reference into page, which must therefore live until the print call below.
  const Json& id = page.at("page");
  try {
    // The browser gets load_s as its own limit and the call waits 5 seconds longer, so the browser
    // can report its timeout first: for 30 seconds, 30000 ms against 35 s.
    child.call("set_content",
               Json{{"page", id}, {"html", doc}, {"timeout_ms", limits.load_s * 1000}},
               limits.load_s + 5);
  } catch (const browser::BrowserError& e) {
    // The call's own timeout and the browser's TimeoutError get the same sentence; other errors
    // pass on unchanged.
    if (e.kind != "timeout" && e.name != "TimeoutError") throw;
    throw Error("The report did not finish loading in the browser within " +
                std::to_string(static_cast<int>(limits.load_s)) +
                " seconds, so the PDF could not be made; try again.");
  }
  Json printed;
  try {
    printed = child.call(
        "pdf",
        Json{{"page", id},
             {"format", paper},
             {"print_background", true},
             {"margin", MARGINS},
             {"header_template", "<span></span>"},
             {"footer_template", std::string(FOOTER_HEAD) + E(footer) + std::string(FOOTER_TAIL)}},
        limits.print_s);
  } catch (const browser::BrowserError& e) {
    if (e.kind != "timeout") throw;
    throw Error("The browser did not print the report within " +
                std::to_string(static_cast<int>(limits.print_s)) +
                " seconds, so the PDF could not be made; try again.");
  }
  std::string bytes = browser::decode_base64(printed.get<std::string>());
  // The browser is done once the bytes are decoded, so it is closed before the file is written and
  // the pages counted.
  child.close();
  write_atomic(path, bytes);
  return count_pages(bytes);
}

}  // namespace zelto::report

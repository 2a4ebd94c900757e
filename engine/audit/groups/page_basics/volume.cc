// Content volume and readability: an empty body, too few words, Flesch
// bands for English text, a low text share of the HTML, very long pages.
#include "core/byte_units.h"
#include "core/numbers.h"
#include "page_basics.h"
#include "text_measures.h"

namespace zelto::checks::page_basics {

// Judges the document seen() returns, which need not be d; when the two differ, the evidence adds
// "after rendering". One word of text is enough to pass.
DocPredicate empty(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Doc* x = seen(*r, u, d);
    if (page_text(r->c, u, *x, false).words > 0) return {};
    // A body without words still passes when it holds one of these elements, so a page that is a
    // single picture or an embedded player is not reported as empty.
    if (!x->root()
             .xpath("//body//img | //body//video | //body//iframe | //body//object | "
                    "//body//canvas")
             .empty()) {
      return {};
    }
    return std::string("200 HTML page with no text, image or embed in its body") +
           (x != d ? " after rendering" : "");
  };
}

// A page with exactly THIN_PAGE_WORDS words passes. mostly_code is asked only about pages below
// that, and turns the finding into "cannot judge", since a short text beside much code is no sign
// of thin content.
DocPredicate low_content(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    std::size_t n = page_text(r->c, u, *d, true).words;
    if (n >= THIN_PAGE_WORDS) return {};
    if (mostly_code(r->c, u, *d)) return Answer::cant();
    return count_of(n, "word") + " of main text";
  };
}

// The band takes lo and leaves out hi, so bands that share a border never both claim one score. A
// text without a score falls in no band.
DocPredicate band(RunPtr r, double lo, double hi) {
  return [r, lo, hi](const std::string& u, const Doc* d) -> Answer {
    auto score = page_prose(r->c, u, *d).flesch();
    if (!score || !(lo <= *score && *score < hi)) return {};
    // A score just under zero prints as 0, never "-0".
    std::string shown = format_fixed(*score, 0);
    if (shown == "-0") shown = "0";
    return "Flesch Reading Ease " + shown;
  };
}

// Compares the code points of d's text with the response size in bytes: 3,000 characters in 60,000
// bytes give 0.05, shown as 5.0%. The word count comes from the document seen() returns instead.
DocPredicate ratio(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    const Response* resp = r->c.response(u);
    double size = resp ? static_cast<double>(resp->size) : 0;
    // Covers a missing response as well as a size of zero, and keeps the division below defined.
    if (size <= 0) return {};
    double n = static_cast<double>(length(page_text(r->c, u, *d, false).text));
    std::size_t m = page_text(r->c, u, *seen(*r, u, d), false).words;
    if (n / size > 0.1) return {};
    // A low share is excused when the page has at least 200 words and its HTML is at most 1536
    // KiB; failing either one reports it.
    if (m >= 200 && size <= 1536 * KiB) return {};
    return "text is " + format_fixed(100 * n / size, 1) + "% of the HTML, with " +
           count_of(m, "word");
  };
}

DocPredicate very_long(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    std::size_t n = page_prose(r->c, u, *d).words;
    if (n <= 5000) return {};
    return format_thousands(static_cast<std::int64_t>(n)) +
           " words in the main content (over 5,000)";
  };
}

}  // namespace zelto::checks::page_basics

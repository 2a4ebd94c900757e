// Head and body placement over the head scan: robots meta and other head
// elements the parser puts outside the head, what a <noscript> of the head
// holds, a missing head or body, text before <html>.
#include <algorithm>

#include "markup_outline.h"

namespace zelto::checks::markup_outline {

namespace {

// An event placed "after-head" counts as outside as well as one placed in the body. The checks
// below that look for misplaced elements share this test.
bool outside_head(const ScanEvent& e) {
  return e.place == "body" || e.place == "after-head";
}

std::string join(const std::vector<std::string>& l) {
  std::string out;
  for (const auto& s : l) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// The sort has to come first because std::unique drops only neighbouring duplicates: title, meta,
// title becomes meta, title.
std::vector<std::string> sorted_distinct(std::vector<std::string> l) {
  std::sort(l.begin(), l.end());
  l.erase(std::unique(l.begin(), l.end()), l.end());
  return l;
}

}  // namespace

bool amp_scan(const Scan& s) {
  for (const auto& e : s.events) {
    if (e.tag == "html" && (e.attr("amp") || e.attr("\xE2\x9A\xA1"))) return true;
  }
  return false;
}

// A scan whose head was closed inside a <noscript> gives no labels, so head_missing and
// outline_broken name no misplaced elements for it either.
std::vector<std::string> outside_seo(const Scan& s) {
  if (s.closed_by.ends_with("inside <noscript>")) return {};
  std::vector<std::string> labels;
  for (const auto& e : s.events) {
    if (!outside_head(e)) continue;
    if (e.tag == "title") {
      // A meta counts when its name or http-equiv is non-empty, or when charset is present with
      // any value. One that carries only a property attribute is left out.
      labels.push_back("title");
    } else if (e.tag == "meta" && (!e.attr("name").value_or("").empty() || e.attr("charset") ||
                                   !e.attr("http-equiv").value_or("").empty())) {
      labels.push_back("meta");
    } else if (is_canonical(e.tag, e.attrs)) {
      labels.push_back(e.tag + "[rel=canonical]");
    }
  }
  return sorted_distinct(std::move(labels));
}

// The first test decides whether there is a finding; the loop only picks its wording. One robots
// meta outside the head with a blocking directive is enough for the longer text, and "none" counts
// because it stands for noindex plus nofollow.
Answer robots_outside(const std::string&, const Scan& s) {
  if (!s.landed(is_robots_meta).count("body")) return {};
  std::string e = "meta robots outside <head>";
  for (const auto& ev : s.events) {
    if (!is_robots_meta(ev.tag, ev.attrs) || !outside_head(ev)) continue;
    auto words = robots_directives(ev.attr("content").value_or(""));
    if (words.count("noindex") || words.count("nofollow") || words.count("none")) {
      return e + " (carries noindex or nofollow)";
    }
  }
  return e;
}

Answer noscript_content(const std::string&, const Scan& s) {
  for (const auto& e : s.events) {
    // link, style and meta are the elements HTML allows in a <noscript> of the head, so the first
    // event of another kind is reported.
    if (e.in_noscript && e.place == "head" && e.tag != "link" && e.tag != "style" &&
        e.tag != "meta") {
      return "<noscript> in <head> holds <" + e.tag + ">";
    }
  }
  return {};
}

Answer invalid(const std::string&, const Scan& s) {
  std::vector<std::string> moved;
  for (const auto& e : s.events) {
    if (outside_head(e) && SEO_TAG(e.tag, e.attrs)) moved.push_back(e.tag);
  }
  // A head ended by <body> is the ordinary case and gives no finding, even when SEO elements
  // follow in the body.
  if (s.closed_by.empty() || !s.head_end_after_close || moved.empty() || s.closed_by == "<body>") {
    return {};
  }
  return "head ended by " + s.closed_by + " before " + join(sorted_distinct(moved));
}

Answer head_missing(const std::string&, const Scan& s) {
  if (s.head_tags != 0) return {};
  // The AMP test comes before the labels because an AMP page is reported even when nothing landed
  // outside the head. Other pages are reported only when something did.
  if (amp_scan(s)) return "no <head> tag on an AMP page (the AMP format requires it)";
  auto labels = outside_seo(s);
  if (labels.empty()) return {};
  return "no <head> tag, and " + join(labels) + " parse outside the head";
}

Answer no_body(const std::string&, const Scan& s) {
  return s.seen_body ? "" : "no <body> tag";
}

Answer outline_broken(const std::string&, const Scan& s) {
  auto labels = outside_seo(s);
  if (!labels.empty()) return "title, meta or canonical parse outside <head>: " + join(labels);
  if (s.events.empty()) return "no <html>, <head> or <body> could be built";
  return {};
}

Answer before_html(const std::string&, const Scan& s) {
  return s.text_before_html && s.seen_html ? "content before <html>" : "";
}

}  // namespace zelto::checks::markup_outline

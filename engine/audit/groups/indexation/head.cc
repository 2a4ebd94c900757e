// The head as a parser without scripting builds it from the raw HTML:
// noscript content and invalid elements that end it early, elements that
// land outside it, start tags before it, missing or repeated head and body
// start tags, title count and the viewport.
#include <algorithm>

#include "frame.h"
#include "tables.h"

namespace zelto::checks::indexation {

namespace {

const std::string NOSCRIPT_NOTE =
    " (for a parser without scripting; with scripting on, as in a browser, <noscript> content is "
    "text and the head goes on; Google does not say which its first pass uses)";

bool outside(const ScanEvent& e) {
  return e.place == "body" || e.place == "after-head";
}

const std::string IN_NOSCRIPT = " inside <noscript>";

// What ended the head early, as the scan names it ("<img> inside
// <noscript>", "text inside <noscript>" when it stood in a head noscript).
std::string closed_by(const Scan& s) {
  return s.closed_by;
}

// The tag a head <noscript> could not hold, when that ended the head.
std::string noscript_closer(const Scan& s) {
  const std::string& by = s.closed_by;
  if (!by.ends_with(IN_NOSCRIPT) || !by.starts_with("<") || by.starts_with("</")) return "";
  return by.substr(1, by.size() - IN_NOSCRIPT.size() - 2);
}

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& x : items) out += (out.empty() ? "" : ", ") + x;
  return out;
}

// The names of the search-relevant elements a missing start tag left
// outside the head, sorted, after opening; "" when none.
Answer implied_start(const Scan& s, bool present, const std::string& opening) {
  if (present) return {};
  std::set<std::string> names;
  for (const auto& e : s.events) {
    if (outside(e) && SEO_TAG(e.tag, e.attrs)) names.insert(e.tag);
  }
  if (names.empty()) return {};
  return opening + joined({names.begin(), names.end()}) + " parse outside <head>";
}

}  // namespace

Answer noscript_other(const Scan& s) {
  for (const auto& e : s.events) {
    if (e.in_noscript && e.place == "head" && e.tag != "link" && e.tag != "style" &&
        e.tag != "meta") {
      return "<noscript> in <head> holds <" + e.tag + ">";
    }
  }
  // The scan ends a head <noscript> at the first thing it may not hold,
  // so that thing is what the noscript held.
  if (std::string tag = noscript_closer(s); !tag.empty()) {
    return "<noscript> in <head> holds <" + tag + ">";
  }
  if (closed_by(s) == "text inside <noscript>") return "<noscript> in <head> holds text";
  return {};
}

Answer noscript_img(const Scan& s) {
  // An <img> that ended a head <noscript> lands after the head, as the
  // first element outside it.
  auto first_out = std::find_if(s.events.begin(), s.events.end(), outside);
  bool img_closed = noscript_closer(s) == "img";
  for (auto it = s.events.begin(); it != s.events.end(); ++it) {
    if (it->tag != "img" || !(it->in_noscript || (img_closed && it == first_out))) continue;
    auto seo = std::find_if(it + 1, s.events.end(),
                            [](const ScanEvent& e) { return SEO_TAG(e.tag, e.attrs); });
    if (seo != s.events.end()) {
      return "<img> inside <noscript> in <head> before <" + seo->tag +
             ">: a parser without scripting ends the head there";
    }
  }
  return {};
}

Answer invalid_head(const Scan& s) {
  if (s.closed_by.empty() || !s.head_end_after_close) return {};
  std::vector<std::string> moved;
  for (const auto& e : s.events) {
    if (!outside(e) || !SEO_TAG(e.tag, e.attrs)) continue;
    if (is_canonical(e.tag, e.attrs)) {
      moved.push_back(e.tag + " rel=canonical");
    } else if (e.tag == "meta") {
      moved.push_back(e.tag + " name=" + e.attr("name").value_or(""));
    } else {
      moved.push_back(e.tag);
    }
  }
  if (moved.empty()) return {};
  if (moved.size() > 3) moved.resize(3);
  std::string by = closed_by(s);
  return "head ended early by " + by + "; then outside <head>: " + joined(moved) +
         (by.find("noscript") != std::string::npos ? NOSCRIPT_NOTE : "");
}

Answer before_head(const Scan& s) {
  if (s.head_tags == 0) return {};
  for (const auto& e : s.events) {
    if (e.tag == "head") return {};
    if (e.tag != "html") return "<" + e.tag + "> comes before <head>";
  }
  return {};
}

Answer multi_head(const Scan& s) {
  if (s.head_tags < 2) return {};
  int heads = 0;
  std::set<std::string> kept;
  for (const auto& e : s.events) {
    if (e.tag == "head") ++heads;
    if (heads >= 2 && outside(e) && SEO_TAG(e.tag, e.attrs)) kept.insert(e.tag);
  }
  if (kept.empty()) return {};
  return std::to_string(s.head_tags) + " <head> tags, and " + joined({kept.begin(), kept.end()}) +
         " after the second, outside the head";
}

Answer missing_body(const Scan& s) {
  return implied_start(s, s.seen_body, "no <body> start tag, and ");
}

Answer missing_head(const Scan& s) {
  return implied_start(s, s.head_tags != 0, "no <head> start tag, and ");
}

void head_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  const PageList& pages = r->allhtml;
  auto scan = [&](Answer (*fn)(const Scan&)) {
    return check_scan(
        c, pages, [fn](const std::string&, const Scan& s) { return fn(s); }, "raw HTML");
  };
  store(R, "IN-001", scan(noscript_other));
  store(R, "IN-002", scan(noscript_img));
  store(R, "IN-004", scan(invalid_head));
  store(R, "IN-005", check_pages(c, pages, [r](const std::string& u, const Doc* d) -> Answer {
          auto n = r->marks(u, *d).titles;
          if (n < 2) return {};
          return std::to_string(n) + " title elements";
        }));
  store(R, "IN-006", scan(before_head));
  store(R, "IN-069", scan(before_head));
  store(R, "IN-015",
        check_scan(
            c, pages,
            [](const std::string&, const Scan& s) -> Answer {
              if (!s.landed(is_canonical).count("body")) return {};
              return "canonical link element outside <head>" +
                     (closed_by(s).find("noscript") != std::string::npos ? NOSCRIPT_NOTE
                                                                         : std::string());
            },
            "raw HTML"));
  store(R, "IN-047",
        check_scan(
            c, pages,
            [](const std::string&, const Scan& s) -> Answer {
              if (!s.landed(is_robots_meta).count("body")) return {};
              return "meta robots outside <head>";
            },
            "raw HTML"));
  store(R, "IN-091", scan(missing_body));
  store(R, "IN-092", scan(missing_head));
  store(R, "IN-057",
        check_scan(
            c, pages,
            [](const std::string&, const Scan& s) -> Answer {
              if (s.body_tags < 2) return {};
              return std::to_string(s.body_tags) + " <body> start tags";
            },
            "raw HTML"));
  store(R, "IN-058", scan(multi_head));
  store(R, "IN-093", check_pages(c, r->idx, [r](const std::string& u, const Doc* d) -> Answer {
          for (const auto& [name, content] : r->marks(u, *d).metas) {
            if (name == "viewport" && content.value_or("").find("width=") != std::string::npos) {
              return {};
            }
          }
          return "no viewport meta with width=";
        }));
}

}  // namespace zelto::checks::indexation

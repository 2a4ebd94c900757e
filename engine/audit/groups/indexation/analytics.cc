// Analytics ids in a page's raw HTML: several Google Analytics or Tag
// Manager ids, one id loaded twice by the same loader, and indexable pages
// without any id while others carry one.
//
// An id counts only where the page loads or configures analytics: in the
// src of a script or iframe (gtag/js?id=, gtm.js?id=, ns.html?id=) and as a
// whole quoted value in an inline script (a gtag('config', …) call, the
// container snippet's arguments, a measurement-id field). Anchors, links
// and text never count: GLib's reference names its flags
//
//   <a href="#G-SIGNAL-RUN-FIRST:CAPS">G_SIGNAL_RUN_FIRST</a>
//
// and "G-SIGNAL" has the shape of a measurement id.
//
// A page's tag text (its script elements and iframe start tags that can
// hold an id) is worked out once, when the page pass reaches the page, and
// reduced at once to what the three checks read: the two evidence texts
// and whether the page carries an id. Nothing of it outlives the page.
#include <algorithm>
#include <map>

#include "core/ascii_find.h"
#include "core/text.h"
#include "frame.h"
#include "tables.h"

namespace zelto::checks::indexation {

namespace {

struct Family {
  const Regex& id;
  std::vector<Regex> loaders;
  std::string label;
};

const Family& ga_family() {
  static const Family f{GA_ID,
                        {Regex(R"(gtag/js\?id=(G-[A-Z0-9]+|UA-[\d-]+))"),
                         Regex(R"(['"]config['"]\s*,\s*['"](G-[A-Z0-9]+|UA-[\d-]+))")},
                        "Google Analytics"};
  return f;
}

const Family& gtm_family() {
  static const Family f{GTM_ID,
                        {Regex(R"(gtm\.js\?id=(GTM-[A-Z0-9]+))"),
                         Regex(R"(['"]dataLayer['"]\s*,\s*['"](GTM-[A-Z0-9]+))")},
                        "Tag Manager"};
  return f;
}

bool has_marker(std::string_view s) {
  return s.find("G-") != std::string_view::npos || s.find("UA-") != std::string_view::npos ||
         s.find("GTM-") != std::string_view::npos;
}

// The elements that load or configure analytics, as written: each script
// element (start tag, content and end tag) and each iframe start tag.
std::vector<std::string_view> tag_elements(std::string_view body) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    std::size_t script = find_ascii_folded(body, "<script", at);
    std::size_t iframe = find_ascii_folded(body, "<iframe", at);
    std::size_t start = std::min(script, iframe);
    if (start == std::string_view::npos) break;
    std::size_t gt = body.find('>', start);
    if (gt == std::string_view::npos) break;
    std::size_t stop = gt + 1;
    if (start == script) {
      std::size_t close = find_ascii_folded(body, "</script", stop);
      stop = close == std::string_view::npos ? body.size() : close + 8;
    }
    out.push_back(body.substr(start, stop - start));
    at = stop;
  }
  return out;
}

// Whether the id at [b, e) of text stands where a tag loads it: a whole
// quoted value, or the id parameter of an address.
bool loaded_here(const std::string& text, std::size_t b, std::size_t e) {
  if (b > 0 && e < text.size() && (text[b - 1] == '\'' || text[b - 1] == '"')) {
    return text[e] == text[b - 1];
  }
  return b >= 3 && text.compare(b - 3, 3, "id=") == 0;
}

// The ids of pattern that stand where a tag loads them, in text order.
std::vector<std::string> loaded_ids(const Regex& id, const std::string& text) {
  std::vector<std::string> out;
  for (const auto& m : id.finditer(text)) {
    if (loaded_here(text, m.start(), m.end())) out.push_back(m.group());
  }
  return out;
}

}  // namespace

std::string tag_text(std::string_view body) {
  if (!has_marker(body)) return "";
  std::string out;
  for (std::string_view element : tag_elements(body)) {
    if (!has_marker(element)) continue;
    if (!out.empty()) out += '\n';
    out += repair_utf8(element);
  }
  return out;
}

std::string ids_evidence(const Family& fam, const std::string& text) {
  if (text.empty()) return "";
  std::vector<std::string> found = loaded_ids(fam.id, text);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  if (found.size() > 1) {
    std::string out = std::to_string(found.size()) + " " + fam.label + " IDs: ";
    for (std::size_t i = 0; i < found.size(); ++i) out += (i ? ", " : "") + found[i];
    return out;
  }
  for (const auto& loader : fam.loaders) {
    std::vector<std::string> order;
    std::map<std::string, int> n;
    for (const auto& m : loader.finditer(text)) {
      if (n[m.group(1)]++ == 0) order.push_back(m.group(1));
    }
    for (const auto& id : order) {
      if (n[id] > 1) {
        return fam.label + " " + id + " loaded " + std::to_string(n[id]) + " times";
      }
    }
  }
  return "";
}

TagIds tag_ids(std::string_view body) {
  std::string text = tag_text(body);
  TagIds t;
  if (text.empty()) return t;
  t.ga = ids_evidence(ga_family(), text);
  t.gtm = ids_evidence(gtm_family(), text);
  t.tagged = !loaded_ids(GA_ID, text).empty() || !loaded_ids(GTM_ID, text).empty();
  return t;
}

const TagIds& Frame::tags(const std::string& u) {
  return per_page<TagIds>(c, "indexation tag ids", u, [&] {
    auto body = c.raw(u);
    return tag_ids(body ? std::string_view(*body) : std::string_view());
  });
}

void analytics_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  PageOptions all{"", true};  // a page without a kept body has no ids and passes
  store(R, "IN-016B",
        check_pages(
            c, r->allhtml,
            [r](const std::string& u, const Doc*) -> Answer { return r->tags(u).ga; }, all));
  store(R, "IN-017B",
        check_pages(
            c, r->allhtml,
            [r](const std::string& u, const Doc*) -> Answer { return r->tags(u).gtm; }, all));
  store(R, "IN-018B", c.later([r]() -> Outcome {
    Final f;
    f.needs = "raw HTML";
    f.judged = static_cast<std::int64_t>(r->idx.size());
    std::int64_t tagged = 0;
    std::string first_tagged;
    for (const auto& u : r->idx) {
      auto x = r->facts_of(u, kFlagsOnly);
      if (!(x && x->tagged)) continue;
      if (tagged++ == 0) first_tagged = u;
    }
    if (tagged == 0) return f;
    std::string e = "no Google Analytics or Tag Manager ID, while " + std::to_string(tagged) +
                    " other HTML page" + (tagged == 1 ? " carries one" : "s carry one");
    for (const auto& u : r->idx) {
      auto x = r->facts_of(u, kFlagsOnly);
      if (!(x && x->tagged)) f.findings.push_back({u, e, {}});
    }
    // A page not read can only add a tagged page, so a finding stands on
    // its own page and on one page that carries a tag: the first.
    name_basis(r->c, f, [&](const std::string&) { return std::vector<std::string>{first_tagged}; });
    return f;
  }));
}

}  // namespace zelto::checks::indexation

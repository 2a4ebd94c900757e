// Analytics ids in a page's raw HTML: several Google Analytics or Tag
// Manager ids, one id loaded twice by the same loader, and indexable pages
// without any id while others carry one.
//
// A page's tag text (the lines of its raw body that can hold an id) is
// worked out once, when the page pass reaches the page, and reduced at
// once to what the three checks read: the two evidence texts and whether
// the page carries an id. Nothing of it outlives the page; a minified page
// is one line, so keeping tag texts for the audit would keep whole pages.
#include <algorithm>
#include <map>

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

}  // namespace

std::string tag_text(std::string_view body) {
  if (!has_marker(body)) return "";
  std::string out;
  for (const auto& line : splitlines(repair_utf8(body))) {
    if (!has_marker(line)) continue;
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

std::string ids_evidence(const Family& fam, const std::string& text) {
  if (text.empty()) return "";
  std::vector<std::string> found;
  for (const auto& m : fam.id.finditer(text)) found.push_back(m.group());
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
  t.tagged = GA_ID.test(text) || GTM_ID.test(text);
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
    for (const auto& u : r->idx) {
      auto x = r->facts_of(u, kFlagsOnly);
      tagged += x && x->tagged;
    }
    if (tagged == 0) return f;
    std::string e = "no Google Analytics or Tag Manager ID, while " + std::to_string(tagged) +
                    " other HTML page" + (tagged == 1 ? " carries one" : "s carry one");
    for (const auto& u : r->idx) {
      auto x = r->facts_of(u, kFlagsOnly);
      if (!(x && x->tagged)) f.findings.push_back({u, e, {}});
    }
    return f;
  }));
}

}  // namespace zelto::checks::indexation

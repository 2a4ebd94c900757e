// The rules the group applies per page and per link.
#include <map>

#include "core/link_rel.h"
#include "core/text.h"
#include "crawl/platforms/platforms.h"
#include "platforms.h"

namespace zelto::checks::platforms_group {

namespace {

constexpr std::size_t kShown = 120;
// A digit must follow the equals sign, so an empty attachment_id is no sign of an attachment page.
const Regex ATTACHMENT_ID(R"([?&]attachment_id=\d)");
const std::string kHreflang = "//link[" + rel_has_xpath("alternate") + "][@hreflang]/@href";

bool hosted(std::string_view url) {
  return HOSTED_SHOP.search(zelto::platforms::url_host(url)).has_value();
}

std::string shown(std::string_view text) {
  return first_code_points(text, kShown);
}

}  // namespace

// Looks for the hosted-shop domain in the canonical and the hreflang links. The canonical comes
// from the crawl's record, so it is judged even when d is null. u must have a record, as at()
// throws for a missing key.
Answer Rules::in902(const std::string& u, const Doc* d) const {
  const bool own_hosted = HOSTED_SHOP.search(own).has_value();
  // A site whose own host is the hosted domain names itself there, which is no finding.
  if (own_hosted) return {};
  std::vector<std::string> parts;
  const std::string& canon = c.resp().at(u).canonical;
  if (!canon.empty() && hosted(canon)) parts.push_back("canonical " + shown(canon));
  if (d) {
    for (const auto& href : d->root().xpath_strings(kHreflang)) {
      std::string trimmed = strip(href);
      if (hosted(trimmed)) {
        parts.push_back("hreflang " + shown(trimmed));
        // One hreflang link is proof enough; the evidence shows the first and leaves out the rest.
        break;
      }
    }
  }
  std::string evidence;
  for (const auto& p : parts) evidence += (evidence.empty() ? "" : "; ") + p;
  return evidence;
}

// Either sign is enough on an indexable page: the body class or the attachment_id parameter.
// Without a document only the URL can decide.
Answer Rules::in903(const std::string& u, const Doc* d) const {
  if (!c.indexable().count(u)) return {};
  bool body_class = false;
  if (d) {
    auto classes = d->root().xpath_strings("//body/@class");
    if (!classes.empty()) {
      // Whole class names are compared, so "attachment-template" alone does not count. Only the
      // first body element's classes are read.
      for (const auto& token : split_whitespace(classes.front())) {
        if (token == "attachment") body_class = true;
      }
    }
  }
  if (!body_class && !ATTACHMENT_ID.search(u)) return {};
  std::string evidence = "attachment page (an image's own page) is indexable";
  if (body_class) evidence += ": body class attachment";
  return evidence;
}

// Here d is the link target's URL, not a document. The state tells three cases apart: a recorded
// canonical, a record without one, and a target the crawl has no record of.
Finding Rules::li900(const std::string& d) const {
  const auto& resp = c.resp();
  auto record = resp.find(d);
  std::string state;
  if (record != resp.end() && !record->second.canonical.empty()) {
    state = "canonical " + record->second.canonical;
  } else {
    state = record != resp.end() ? "no canonical" : "not fetched";
  }
  const std::int64_t n = c.inlinks_of(d);
  auto m = COLL_PRODUCT.search(path_of(d));
  // The handle is empty when the path does not match; shopify_links passes only targets that do.
  std::string handle = m ? m->group(1) : "";
  return {d, std::to_string(n) + " internal links to a collection-path copy of /products/" +
                 handle + " (" + state + ")"};
}

// Counts links per source page, so the findings name the pages that hold the links, not the
// targets. Without link data the page count moves to the third field and nothing is judged.
Final Rules::linking(const Regex& rx, const std::string& say) const {
  const std::int64_t pages = static_cast<std::int64_t>(c.html().size());
  if (!c.has_links()) return Final{{}, 0, pages, "links (no links in this crawl)"};
  std::map<std::string, std::int64_t> counts;  // code-point order of the source
  c.each_link_target([&](const std::string& target) {
    if (target.empty() || !rx.search(target)) return;
    // A page listed under two matching targets counts 2 and reads "2 links". Sources that are not
    // HTML pages of the crawl are dropped.
    for (const auto& [source, unused] : c.inlink_sources(target)) {
      if (c.html().count(source)) ++counts[source];
    }
  });
  Final f{{}, pages, 0, "links"};
  for (const auto& [source, n] : counts) {
    f.findings.push_back({source, std::to_string(n) + " link" + (n > 1 ? "s" : "") + " to " + say});
  }
  return f;
}

}  // namespace zelto::checks::platforms_group

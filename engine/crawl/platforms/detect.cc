// Platform detection, header detection, the primary platform and the
// platform sentence.
#include <algorithm>
#include <set>

#include "core/text.h"
#include "core/url_split.h"
#include "platforms.h"

namespace zelto::platforms {

namespace {

// "name=value" with the value trimmed and lower-cased, as "header=" reads it.
std::string name_value(const std::pair<std::string, std::string>& pair) {
  // The name is taken as it comes, already lower-cased by header_pairs: "X-Powered-By" with "
  // Next.js " becomes "x-powered-by=next.js".
  return pair.first + "=" + lower(strip(pair.second));
}

// The pattern has to cover the whole subject, so "dispatcher" does not match a header named
// "my-dispatcher".
bool any_whole(const Regex& rx, const std::vector<std::string>& subjects) {
  return std::any_of(subjects.begin(), subjects.end(),
                     [&](const std::string& s) { return rx.fullmatch(s).has_value(); });
}

// The match starts at the first character but may end early: "server=squarespace" also accepts
// "server=squarespace/2".
bool any_prefix(const Regex& rx, const std::vector<std::string>& subjects) {
  return std::any_of(subjects.begin(), subjects.end(),
                     [&](const std::string& s) { return rx.match(s).has_value(); });
}

// Gives 1 when the platform this hit is built on was found as well, else 0; several matching rows
// would still add only 1.
int over_bonus(const Hit& hit, const std::set<std::string>& keys) {
  for (const auto& [key, base] : built_on_table()) {
    if (key == hit.key && keys.count(std::string(base))) return 1;
  }
  return 0;
}

}  // namespace

bool found_in(const Regex& rx, std::string_view subject) {
  return rx.test(subject);  // a search stopped at the limit gives no match
}

// The splitter's error is rethrown as UrlSplitError with the same text, so a caller can tell a bad
// address from other errors. detect lets it through.
std::string url_host(std::string_view url) {
  try {
    return url_split_host(url);
  } catch (const Error& e) {
    throw UrlSplitError(e.what());
  }
}

Json to_json(const Hit& hit) {
  Json markers = Json::array();
  for (const auto& m : hit.markers) markers.push_back(m);
  return Json{{"key", hit.key}, {"name", hit.name}, {"layer", hit.layer}, {"markers", markers}};
}

Hits detect(const Pairs& headers, std::string_view html, std::string_view robots,
            std::string_view url, const std::optional<std::vector<std::string>>& cookies) {
  // Names are lower-cased again here because a caller may pass Pairs directly; for pairs that are
  // already normalised this changes nothing.
  Pairs all = header_pairs(headers);
  std::vector<std::string> names, name_values;
  for (const auto& pair : all) {
    // Set-Cookie lines are kept from the header markers; their cookie names reach the "cookie"
    // markers through cookie_names_of below.
    if (pair.first == "set-cookie") continue;
    names.push_back(pair.first);
    name_values.push_back(name_value(pair));
  }
  std::vector<std::string> cookie_list;
  // An empty list that was given still counts as given, so the Set-Cookie lines are then not read
  // at all.
  for (const auto& c : cookies ? *cookies : cookie_names_of(all)) cookie_list.push_back(lower(c));
  const std::string_view body = first_code_points_view(html, HTML_CAP);
  const std::string host = url.empty() ? std::string() : url_host(url);

  Hits hits;
  for (const auto& [key, markers] : _RX()) {
    std::vector<std::string> strong, weak;
    for (const CompiledMarker& m : markers) {
      bool hit = false;
      if (m.kind == "header") {
        hit = any_whole(m.rx, names);
      } else if (m.kind == "header=") {
        hit = any_prefix(m.rx, name_values);
      } else if (m.kind == "cookie") {
        hit = any_whole(m.rx, cookie_list);
      } else if (m.kind == "robots") {
        hit = !robots.empty() && found_in(m.rx, robots);
      } else if (m.kind == "host") {
        hit = !host.empty() && found_in(m.rx, host);
      } else {
        hit = !body.empty() && found_in(m.rx, body);
      }
      if (hit) (m.strength == 'S' ? strong : weak).emplace_back(m.say);
    }
    // One strong marker is enough, while weak ones need a second: a "_shopify_y" cookie alone
    // gives no hit, but together with a Shopify.theme script it does.
    if (strong.empty() && weak.size() < 2) continue;
    // Used without a null check because the keys of _RX() are taken from the same table that
    // platform() searches.
    const Platform* p = platform(key);
    Hit h{std::string(key), std::string(p->name), p->layer, std::move(strong)};
    h.markers.insert(h.markers.end(), weak.begin(), weak.end());
    hits.push_back(std::move(h));
  }
  // The set must be complete before the sort, since the rank of one hit depends on which others
  // were found.
  std::set<std::string> keys;
  for (const Hit& h : hits) keys.insert(h.key);
  // WooCommerce with WordPress ranks 3 + 1 = 4 against 2. The sort has to be stable, as equal rank
  // and marker count fall back on the table order in which the hits were added.
  std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
    int ra = a.layer + over_bonus(a, keys), rb = b.layer + over_bonus(b, keys);
    if (ra != rb) return ra > rb;
    return a.markers.size() > b.markers.size();
  });
  return hits;
}

// The pointer leads into found, so it is valid only while that list lives unchanged.
const Hit* primary(const Hits& found) {
  return found.empty() ? nullptr : &found.front();
}

std::string said(const Hits& found) {
  if (found.empty()) return "";
  const Hit& top = found.front();
  // Hits of the same layer are skipped: WordPress followed by Wix, both 2, gives just "WordPress",
  // while WooCommerce followed by WordPress gives "WooCommerce on WordPress".
  for (std::size_t i = 1; i < found.size(); ++i) {
    if (found[i].layer < top.layer) return top.name + " on " + found[i].name;
  }
  return top.name;
}

}  // namespace zelto::platforms

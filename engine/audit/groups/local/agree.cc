// Optional agreements: a page's tel: links with its markup, one address's
// telephones across pages, and the markup with the business profile.
#include <algorithm>

#include "core/text.h"
#include "stage.h"

namespace zelto::checks::local {

Final tel_links(const Stage& s) {
  std::map<std::string, int> seen_tel;
  for (const auto& u : s.read) {
    for (const auto& t : s.at(u).tels) ++seen_tel[t];
  }
  double floor = FOOTER_SHARE * static_cast<double>(std::max<std::size_t>(s.read.size(), 1));
  std::set<std::string> site_tel;
  for (const auto& [t, n] : seen_tel) {
    if (n >= FOOTER_PAGES && static_cast<double>(n) >= floor) site_tel.insert(t);
  }
  auto own_tels = [&](std::string_view u) {
    std::vector<std::string> out;
    for (const auto& t : s.at(u).tels) {
      if (!site_tel.count(t)) out.push_back(t);
    }
    return out;
  };
  Pages with_tel;
  for (const auto& u : s.lb_pages) {
    const auto& lb = s.at(u).lb;
    bool phone = std::any_of(lb.begin(), lb.end(), [](const auto& f) { return !f.phone.empty(); });
    if (phone && !own_tels(u).empty()) with_tel.push_back(u);
  }
  if (with_tel.empty()) {
    return Stage::none(
        "not applicable: no page with LocalBusiness markup that gives a telephone also links to a "
        "phone (tel:)");
  }
  Final out;
  for (const auto& u : with_tel) {
    std::vector<std::string> own = own_tels(u);
    const auto& lb = s.at(u).lb;
    bool agrees = false;
    for (const auto& f : lb) {
      if (f.phone.empty()) continue;
      for (const auto& t : own) agrees = agrees || same_phone(f.phone, t);
    }
    if (agrees) continue;
    std::string links = "tel:" + own[0] + (own.size() > 1 ? ", tel:" + own[1] : "");
    auto first = std::find_if(lb.begin(), lb.end(), [](const auto& f) { return !f.phone.empty(); });
    out.findings.push_back(
        {std::string(u), "the page links to " + links + ", the markup says " + first->phone});
  }
  out.judged = static_cast<std::int64_t>(with_tel.size());
  out.not_checkable = s.nc;
  out.needs =
      "the page's tel: links against its LocalBusiness telephone, the site-wide ones (a footer) "
      "left out" +
      NOTE;
  return out;
}

Final across_pages(const Stage& s) {
  // The nodes of each address (its street words and postal digits, as one
  // text), the addresses in order of first appearance; each held once.
  std::map<std::string, std::size_t> address;
  std::vector<std::vector<std::pair<std::string_view, const NodeFacts*>>> groups;
  for (const auto& [u, f] : s.nodes) {
    if (f->street.empty()) continue;
    std::string key;
    for (const auto& w : street_words(f->street)) key += w + '\x1f';
    key += '\x1e' + digits(f->postal);
    auto [it, fresh] = address.try_emplace(std::move(key), groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].emplace_back(u, f);
  }
  std::set<std::pair<std::string, std::string>> found;
  std::set<std::string_view> judged;
  bool multi = false;
  for (const auto& pairs : groups) {
    std::set<std::string_view> on;
    for (const auto& [u, f] : pairs) on.insert(u);
    if (on.size() < 2) continue;
    multi = true;
    judged.insert(on.begin(), on.end());
    std::vector<std::string> phones;
    for (const auto& [u, f] : pairs) {
      if (f->phone.empty()) continue;
      bool known = std::any_of(phones.begin(), phones.end(), [&](const std::string& p) {
        return p == f->phone || same_phone(f->phone, p);
      });
      if (!known) phones.push_back(f->phone);
    }
    if (phones.size() < 2) continue;
    std::string list;
    for (std::size_t i = 0; i < phones.size() && i < 3; ++i) list += (i ? ", " : "") + phones[i];
    for (const auto& [u, f] : pairs) {
      found.insert({std::string(u), f->street + ": " + std::to_string(phones.size()) +
                                        " phone numbers across pages (" + list + ")"});
    }
  }
  if (!multi) return Stage::none("not applicable: no address is marked up on more than one page");
  Final out;
  for (const auto& [u, e] : found) out.findings.push_back({u, e});
  out.judged = static_cast<std::int64_t>(judged.size());
  out.not_checkable = s.nc;
  out.needs = "LocalBusiness markup of one address on several pages" + NOTE;
  return out;
}

Final profile(const Stage& s) {
  std::optional<Json> file = listings(s.c);
  if (!file) {
    return Final{{},
                 0,
                 std::max<std::int64_t>(static_cast<std::int64_t>(s.lb_pages.size()), 1),
                 "the Listings Check (not run for this site: Local SEO, Listings Check, with "
                 "DataForSEO)"};
  }
  std::map<std::string, const Json*, std::less<>> by_page;
  for (const auto& e : member(*file, "locations")) {
    const Json& page = member(e, "page");
    const Json& prof = member(e, "profile");
    if (!truthy(page) || !page.is_string() || !prof.is_object() || prof.empty()) continue;
    std::string key = normalize(page.get<std::string>());
    by_page[key.empty() ? page.get<std::string>() : key] = &prof;
  }
  std::string site = host_of(s.c.start());
  Final out;
  for (const auto& u : s.lb_pages) {
    auto it = by_page.find(u);
    if (it == by_page.end()) continue;
    ++out.judged;
    std::vector<std::string> texts;
    for (auto& [key, text] : nap_differences(s.at(u).lb.front(), *it->second, site)) {
      texts.push_back(std::move(text));
    }
    if (!texts.empty()) out.findings.push_back({std::string(u), joined(texts)});
  }
  out.not_checkable =
      std::max<std::int64_t>(static_cast<std::int64_t>(s.lb_pages.size()) - out.judged, 0);
  const Json& at = member(*file, "at");
  std::string day = at.is_string() ? first_code_points(at.get<std::string>(), 10) : "";
  out.needs =
      "the Listings Check of " + day + " (Google Business Profile through DataForSEO)" + NOTE;
  return out;
}

}  // namespace zelto::checks::local

// Optional agreements: a page's tel: links with its markup, one address's
// telephones across pages, and the markup with the business profile.
#include <algorithm>

#include "core/name_hash.h"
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

namespace {

// An address as one text: its street words and postal digits.
std::string address_key(const NodeFacts& f) {
  std::string key;
  for (const auto& w : street_words(f.street)) key += w + '\x1f';
  return key + '\x1e' + digits(f.postal);
}

// The hashes of the address keys marked up on more than one page, sorted;
// an address of one page (nearly all of them) is never held as a text.
std::vector<std::size_t> shared_addresses(const Stage& s) {
  std::vector<std::pair<std::size_t, std::string_view>> seen;
  for (const auto& u : s.lb_pages) {
    for (const auto& node : s.at(u).lb) {
      if (!node.street.empty()) seen.emplace_back(NameHash{}(address_key(node)), u);
    }
  }
  std::sort(seen.begin(), seen.end());
  std::vector<std::size_t> out;
  for (std::size_t i = 1; i < seen.size(); ++i) {
    if (seen[i].first != seen[i - 1].first || seen[i].second == seen[i - 1].second) continue;
    if (out.empty() || out.back() != seen[i].first) out.push_back(seen[i].first);
  }
  return out;
}

}  // namespace

Final across_pages(const Stage& s) {
  // The nodes of each address of more than one page, the addresses in
  // order of first appearance; each held once.
  struct Marked {
    std::string_view u;
    std::string street, phone;
  };
  const std::vector<std::size_t> shared = shared_addresses(s);
  std::map<std::string, std::size_t> address;
  std::vector<std::vector<Marked>> groups;
  for (const auto& u : s.lb_pages) {
    if (shared.empty()) break;
    for (auto& node : s.at(u).lb) {
      if (node.street.empty()) continue;
      std::string key = address_key(node);
      if (!std::binary_search(shared.begin(), shared.end(), NameHash{}(key))) {
        continue;
      }
      auto [it, fresh] = address.try_emplace(std::move(key), groups.size());
      if (fresh) groups.emplace_back();
      groups[it->second].push_back({u, std::move(node.street), std::move(node.phone)});
    }
  }
  std::set<std::pair<std::string, std::string>> found;
  std::set<std::string_view> judged;
  bool multi = false;
  for (const auto& pairs : groups) {
    std::set<std::string_view> on;
    for (const auto& m : pairs) on.insert(m.u);
    if (on.size() < 2) continue;
    multi = true;
    judged.insert(on.begin(), on.end());
    std::vector<std::string> phones;
    for (const auto& m : pairs) {
      if (m.phone.empty()) continue;
      bool known = std::any_of(phones.begin(), phones.end(), [&](const std::string& p) {
        return p == m.phone || same_phone(m.phone, p);
      });
      if (!known) phones.push_back(m.phone);
    }
    if (phones.size() < 2) continue;
    std::string list;
    for (std::size_t i = 0; i < phones.size() && i < 3; ++i) list += (i ? ", " : "") + phones[i];
    for (const auto& m : pairs) {
      found.insert({std::string(m.u), m.street + ": " + std::to_string(phones.size()) +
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
                 std::max<std::int64_t>(static_cast<std::int64_t>(s.marked_pages.size()), 1),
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
  std::string site = bare_host(s.c.start());
  Final out;
  // Each page's node as the Listings Check compares it: its first JSON-LD
  // LocalBusiness, else its first in microdata or RDFa.
  for (const auto& u : s.marked_pages) {
    auto it = by_page.find(u);
    if (it == by_page.end()) continue;
    const PageView p = s.at(u);
    ++out.judged;
    std::vector<std::string> texts;
    for (auto& [key, text] : nap_differences(*p.compared(), *it->second, site)) {
      texts.push_back(std::move(text));
    }
    if (!texts.empty()) out.findings.push_back({std::string(u), joined(texts)});
  }
  out.not_checkable =
      std::max<std::int64_t>(static_cast<std::int64_t>(s.marked_pages.size()) - out.judged, 0);
  const Json& at = member(*file, "at");
  std::string day = at.is_string() ? first_code_points(at.get<std::string>(), 10) : "";
  out.needs =
      "the Listings Check of " + day + " (Google Business Profile through DataForSEO)" + NOTE;
  return out;
}

}  // namespace zelto::checks::local

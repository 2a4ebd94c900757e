// What the LocalBusiness nodes themselves say: presence on the location
// pages, required and recommended properties, coordinates, url, telephone,
// opening hours, type, and whether the page shows street and telephone.
#include <algorithm>

#include "core/py_literal.h"
#include "core/text.h"
#include "stage.h"

namespace zelto::checks::local {

namespace {

std::string join(const std::vector<std::string>& v, const std::string& sep, std::size_t max = -1) {
  std::string out;
  for (std::size_t i = 0; i < v.size() && i < max; ++i) out += (i ? sep : "") + v[i];
  return out;
}

bool gives(const Json& v) {
  return !v.is_null() && !(v.is_string() && hollow(v));
}

// A coordinate as the markup writes it: a text unchanged, a number in number form.
std::string plain(const Json& v) {
  return py_text(v);
}

const Regex PHONE_SEPARATORS("[\\s().\\- \u00a0]");

}  // namespace

Final markup_on_locations(const Stage& s) {
  const auto& [locs, how, folders] = s.locs;
  if (locs.empty()) return Stage::none("not applicable: no location page found (" + how + ")");
  std::string where = "a tel: link and a map";
  if (folders) {
    std::vector<std::string> first;
    for (std::size_t i = 0; i < folders->size() && i < 3; ++i)
      first.push_back(py_text((*folders)[i]));
    where = "in " + join(first, ", ");
  }
  Final out;
  out.needs = "location pages: " + how;
  out.not_checkable = s.nc;
  for (const auto& u : locs) {
    if (!s.c.html().count(std::string(u)) || !s.F.count(u)) continue;
    ++out.judged;
    const PageView p = s.at(u);
    if (p.lb.empty() && !p.micro) {
      out.findings.push_back({std::string(u), "location page (" + where +
                                                  ") with no LocalBusiness markup of any subtype"});
    }
  }
  return out;
}

Final name_and_address(const Stage& s) {
  return s.per_node([](const NodeFacts& f) {
    return f.req.empty() ? "" : Stage::name(f) + " lacks " + join(f.req, " and ");
  });
}

Final recommended(const Stage& s) {
  return s.per_node([](const NodeFacts& f) {
    std::vector<std::string> parts;
    if (!f.rec.empty()) parts.push_back(Stage::name(f) + " could add " + join(f.rec, ", "));
    if (f.text_address) {
      parts.push_back(Stage::name(f) +
                      " gives its address as text, not a PostalAddress (streetAddress, "
                      "addressLocality, postalCode, addressCountry)");
    }
    return join(parts, "; ");
  });
}

Final coordinates(const Stage& s) {
  auto with = s.pages_with([](const NodeFacts& f) { return gives(f.lat) || gives(f.lng); });
  if (with.empty()) {
    return Stage::none(s.lb_pages.empty()
                           ? NO_MARKUP
                           : "not applicable: no LocalBusiness markup gives geo coordinates");
  }
  auto geo = [](const NodeFacts& f) -> std::string {
    if (!gives(f.lat) && !gives(f.lng)) return "";
    auto a = decimals(f.lat), b = decimals(f.lng);
    if (!a || !b) {
      return Stage::name(f) + " geo is not two numbers (latitude " + py_literal(f.lat) +
             ", longitude " + py_literal(f.lng) + ")";
    }
    int m = std::min(*a, *b);
    if (m >= 5) return "";
    return Stage::name(f) + " geo " + plain(f.lat) + ", " + plain(f.lng) + ": " +
           std::to_string(m) + " decimal place" + (m == 1 ? "" : "s") +
           ", Google asks for at least 5";
  };
  return s.per_node(geo, JL, static_cast<std::int64_t>(with.size()));
}

Final markup_url(const Stage& s) {
  const auto& resp = s.c.resp();
  // The state text of a url, nullopt when the crawl cannot judge it. A url
  // without a response is asked of the ledger alone (its URLs are as many
  // as the crawl met).
  auto link_state = [&](const std::string& t) -> std::optional<std::string> {
    auto r = resp.find(t);
    if (r == resp.end()) {
      auto st = s.c.url_state(t);
      if (st && st->state == "failed") {
        return "gave no response (" + first_code_points(st->reason, 60) + ")";
      }
      return std::nullopt;
    }
    std::int64_t code = r->second.status.value_or(0);
    if (code >= 300 && code < 400) {
      return "redirects (" + std::to_string(code) + ") to " +
             (r->second.redirect_to.empty() ? "another URL" : r->second.redirect_to.str());
    }
    if (code == 200) return std::string();
    return "returns " + std::to_string(code);
  };
  Final out;
  bool any_url = false;
  for (const auto& u : s.lb_pages) {
    std::vector<std::string> said;
    bool seen = false, has_url = false;
    for (const auto& f : s.at(u).lb) {
      if (f.url.empty()) continue;
      has_url = true;
      auto st = link_state(f.url);
      if (!st) continue;
      seen = true;
      if (!st->empty()) said.push_back(Stage::name(f) + " url " + f.url + " " + *st);
    }
    any_url = any_url || has_url;
    if (seen) {
      ++out.judged;
    } else if (has_url) {
      ++out.not_checkable;
    }
    if (!said.empty()) out.findings.push_back({std::string(u), joined(said)});
  }
  if (!any_url) {
    return Stage::none(s.lb_pages.empty() ? NO_MARKUP
                                          : "not applicable: no LocalBusiness markup gives a url");
  }
  out.needs = JL +
              ": the markup's url, as this crawl fetched it (a url the crawl did not fetch: "
              "not checkable)";
  return out;
}

Final country_code(const Stage& s) {
  auto with = s.pages_with([](const NodeFacts& f) { return !f.phone.empty(); });
  if (with.empty()) {
    return Stage::none(s.lb_pages.empty()
                           ? NO_MARKUP
                           : "not applicable: no LocalBusiness markup gives a telephone");
  }
  auto intl = [](const NodeFacts& f) -> std::string {
    if (f.phone.empty()) return "";
    std::string p = PHONE_SEPARATORS.sub("", f.phone);
    if (p.starts_with("+") || p.starts_with("00")) return "";
    return Stage::name(f) + " telephone " + f.phone + " has no country code (+...)";
  };
  return s.per_node(intl, JL, static_cast<std::int64_t>(with.size()));
}

Final opening_hours(const Stage& s) {
  auto with = s.pages_with([](const NodeFacts& f) { return f.has_hours; });
  if (with.empty()) {
    return Stage::none(
        s.lb_pages.empty()
            ? NO_MARKUP
            : "not applicable: no LocalBusiness markup gives openingHoursSpecification");
  }
  auto text = [](const NodeFacts& f) -> std::string {
    if (f.hours.empty()) return "";
    return Stage::name(f) + " opening hours: " + join(f.hours, "; ", 3);
  };
  return s.per_node(text, JL, static_cast<std::int64_t>(with.size()));
}

Final generic_type(const Stage& s) {
  return s.per_node([](const NodeFacts& f) -> std::string {
    if (!f.generic) return "";
    if (!f.name.empty()) {
      return "\"" + f.name +
             "\" is typed LocalBusiness: Google asks for the most specific subtype (Restaurant, "
             "Dentist, Plumber...)";
    }
    return "typed LocalBusiness: Google asks for the most specific subtype";
  });
}

Final shown_on_page(const Stage& s) {
  auto text = [](const NodeFacts& f) {
    std::vector<std::string> parts;
    if (!f.street.empty() && !f.street_shown.value_or(true)) {
      parts.push_back(Stage::name(f) + " street address \"" + f.street +
                      "\" is not in the page's visible text");
    }
    if (!f.phone.empty() && !f.phone_shown.value_or(true)) {
      parts.push_back(Stage::name(f) + " telephone " + f.phone + " is not shown on the page");
    }
    return join(parts, "; ");
  };
  return s.per_node(text,
                    JL + " against the page's visible text (server HTML, then the rendered page)");
}

}  // namespace zelto::checks::local

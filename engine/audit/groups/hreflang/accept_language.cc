// The Accept-Language probe check: does a URL answer a visitor's language
// differently from a request without the header, as Googlebot sends it?
#include <map>

#include "hreflang.h"
#include "tables.h"
#include "text.h"

namespace zelto::checks::hreflang {

namespace {

// Groups the Accept-Language probe rows by URL and sets each language's answer against the answer
// to the request without the header, stored as variant "none". The variant is what follows the
// prefix in a row's purpose: "accept-language de" gives "de". The overload that takes a crawl only
// passes its probes and saved scope to the one that does the work.
constexpr std::string_view kPurpose = "accept-language ";
constexpr std::string_view kDefaultScope = "the home page and its hreflang targets";

// differs() dereferences the status of both rows, so each must have passed this test first.
bool usable(const Probe& p) {
  return p.status && *p.status != 0;
}

std::string lang_of(const Probe& p) {
  return p.body ? probe_lang(*p.body) : "";
}

std::string answer(const Probe& p) {
  std::string out = std::to_string(p.status.value_or(0));
  if (!p.redirect_to.empty()) out += " to " + p.redirect_to;
  return out;
}

// One difference of variant l's answer from the answer without the header,
// or "" when they agree.
std::string differs(const std::string& l, const Probe& p, const Probe& base) {
  // Redirect targets must match exactly, statuses only by their hundreds: 200 and 204 agree, 200
  // and 404 do not.
  if (p.redirect_to != base.redirect_to || *p.status / 100 != *base.status / 100) {
    return "Accept-Language " + l + ": " + answer(p) + ", with none: " + answer(base);
  }
  // Languages are compared only when both answers declare one; a missing html lang is no
  // difference.
  std::string mine = lang_of(p), theirs = lang_of(base);
  if (!mine.empty() && !theirs.empty() && primary(mine) != primary(theirs)) {
    return "Accept-Language " + l + ": html lang " + mine + ", with none: html lang " + theirs;
  }
  return "";
}

}  // namespace

std::string probe_lang(std::string_view body) {
  auto m = HTML_LANG.search(body);
  return m ? lower(m->group(1)) : "";
}

std::optional<Final> accept_language(const std::vector<Probe>& rows, std::string_view scope) {
  // Holds pointers into rows, which must stay unchanged meanwhile. A repeated URL and variant
  // keeps the last row, and findings come out in URL order.
  std::map<std::string, std::map<std::string, const Probe*>> by;
  for (const auto& p : rows) {
    if (p.purpose.rfind(kPurpose, 0) != 0) continue;
    by[p.url][p.purpose.substr(kPurpose.size())] = &p;
  }
  if (by.empty()) return std::nullopt;
  Final out;
  out.needs = "the crawl's Accept-Language test (" +
              std::string(scope.empty() ? kDefaultScope : scope) + ")";
  for (const auto& [u, variants] : by) {
    auto base = variants.find("none");
    // Without a usable baseline there is nothing to compare with, however many variants answered.
    if (base == variants.end() || !usable(*base->second)) {
      ++out.not_checkable;
      continue;
    }
    ++out.judged;
    std::vector<std::string> diff;
    for (const auto& [l, p] : variants) {
      if (l == "none" || !usable(*p)) continue;
      std::string d = differs(l, *p, *base->second);
      if (!d.empty()) diff.push_back(std::move(d));
    }
    if (diff.empty()) continue;
    std::string ev =
        "the answer changes with the visitor's language at one URL, and Googlebot sends no "
        "Accept-Language: " +
        join({diff.begin(), diff.begin() + std::min<std::size_t>(2, diff.size())}, "; ");
    // Five differences show as two quoted ones and "(+3 more)".
    if (diff.size() > 2) ev += " (+" + std::to_string(diff.size() - 2) + " more)";
    out.findings.push_back({u, ev, std::nullopt});
  }
  return out;
}

std::optional<Final> accept_language(Crawl& c) {
  return accept_language(c.probes(), c.setting("accept_language"));
}

}  // namespace zelto::checks::hreflang

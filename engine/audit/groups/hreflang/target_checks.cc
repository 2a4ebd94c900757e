// The checks on annotation targets: what the crawl knows of each target
// (its canonical, robots.txt, noindex, status, redirects, links to it),
// the languages it is referenced under, the return links and the x-default.
#include <algorithm>
#include <functional>
#include <set>

#include "hreflang.h"
#include "text.h"
#include "view.h"

namespace zelto::checks::hreflang {

namespace {

std::string pages_point(std::size_t n) {
  return std::to_string(n) + " HTML page" + (n == 1 ? " points" : "s point") + " hreflang at it";
}

std::string status_text(const std::optional<std::int64_t>& s) {
  return s ? std::to_string(*s) : "no status";
}

// An absent status counts as 0 and so is no redirect.
bool redirect_status(const std::optional<std::int64_t>& s) {
  std::int64_t x = s.value_or(0);
  return x >= 300 && x <= 399;
}

// The pages other than t that point hreflang at t: a page that names
// itself, as a one-language theme does with "en" and "x-default" on every
// page, is no incoming hreflang and reaches nothing.
std::size_t others(View& v, const std::string& t) {
  // A set, so a page that lists t under several codes counts once.
  std::set<std::string_view> pages;
  for (const Ref& r : v.incoming(t)) {
    if (v.page_of(r) != t) pages.insert(v.page_of(r));
  }
  return pages.size();
}

// Which targets (by the number of their text) some stored link points at,
// or the crawl's sitemaps list: the links and sitemap entries are streamed
// by, never held.
std::vector<bool> marked_targets(
    View& v, const std::function<void(const std::function<void(const std::string&)>&)>& each) {
  std::vector<bool> out(v.texts.size(), false);
  each([&](const std::string& u) {
    const std::uint32_t id = v.texts.find(u);
    // The order of the two tests matters: an address unknown to texts yields npos, which must
    // reach neither is_target nor the index. The vector is sized once by the number of texts, so
    // texts must not grow while the addresses stream by.
    if (id != EntryTexts::npos && v.is_target(id)) out[id] = true;
  });
  return out;
}

}  // namespace

void target_checks(View& v, std::map<std::string, Final>& R) {
  // The full codes, in lower case, under which pages reference t. An x-default names no language
  // and is left out.
  auto langs_in = [&v](const std::string& t) {
    std::set<std::string> out;
    for (const Ref& r : v.incoming(t)) {
      if (!is_xdefault(v.code_of(r))) out.insert(lower(v.code_of(r)));
    }
    return out;
  };
  // Cuts each code at its first separator, so en_gb and en-us both become "en", while a code
  // without one stays whole. The loop takes x by value because it rewrites it.
  auto base_langs = [&](const std::string& t) {
    std::set<std::string> out;
    for (std::string x : langs_in(t)) {
      std::replace(x.begin(), x.end(), '_', '-');
      out.insert(x.substr(0, x.find('-')));
    }
    return out;
  };

  R["HR-001"] = v.per_target(
      "HR-001",
      [&](const std::string& t) -> Ev {
        std::string x = v.canon(t);
        std::size_t n = others(v, t);
        // A target that only references itself has n == 0 and is not reported, whatever its
        // canonical says.
        if (x.empty() || x == t || n == 0) return "";
        return "canonicalizes to " + x + ", and " + pages_point(n);
      },
      false);
  R["HR-003"] = v.per_target(
      "HR-003",
      [&](const std::string& t) -> Ev {
        std::size_t n = others(v, t);
        if (!v.blocked(v.info(t), t) || n == 0) return "";
        return "disallowed for Googlebot, " + pages_point(n);
      },
      true, "raw HTML + robots.txt");
  R["HR-005"] = v.per_target(
      "HR-005",
      [&](const std::string& t) -> Ev {
        if (base_langs(t).size() < 2) return "";
        std::set<std::string> pages;
        for (const Ref& r : v.incoming(t)) pages.insert(v.page_of(r));
        // The conflict must come from at least two pages; one page that gives a URL two languages
        // is the matter of HR-006. Here t's own entries count, unlike in others(). The message
        // shows the full codes, such as "de-at, en", although the test compares languages.
        if (pages.size() < 2) return "";
        auto l = langs_in(t);
        return "referenced as " + join({l.begin(), l.end()}, ", ");
      },
      true, "raw HTML + headers");
  R["HR-027"] = v.per_target(
      "HR-027",
      [&](const std::string& t) -> Ev {
        std::set<std::string> bad;
        for (const Ref& r : v.incoming(t)) {
          // Codes are kept as written, so spellings that differ in case are listed separately.
          if (v.problem(v.code_of(r))) bad.emplace(v.code_of(r));
        }
        if (bad.empty()) return "";
        return "referenced with invalid codes: " + join({bad.begin(), bad.end()}, ", ");
      },
      true, "raw HTML + headers");
  R["HR-036"] = v.per_target(
      "HR-036",
      [&](const std::string& t) -> Ev {
        std::size_t n = others(v, t);
        // An absent status is unequal to 200 as well, so noindex is reported only for a target
        // that answered 200.
        if (v.status(t) != 200 || !v.noindex(v.info(t), t) || n == 0) return "";
        return "noindex, " + pages_point(n);
      },
      false);

  // A page not read links as a crawl last read it.
  const std::vector<bool> linked =
      marked_targets(v, [&](const auto& fn) { v.c.each_site_link_target(fn); });
  // Both marks are computed once, before the check runs, so the links and the sitemap entries are
  // each streamed a single time and a target then costs two lookups.
  const std::vector<bool> listed =
      marked_targets(v, [&](const auto& fn) { v.c.each_sitemap_url(fn); });
  R["HR-039"] = v.per_target(
      "HR-039",
      [&](const std::string& t) -> Ev {
        // The number of a target's text is also its index in linked and listed, so t must be an
        // address that texts knows.
        const std::uint32_t id = v.texts.find(t);
        if (!v.internal(v.info(t), t) || linked[id] || others(v, t) == 0) return "";
        std::vector<std::string> ways;
        if (t == v.home) ways.push_back("the start address");
        if (listed[id]) ways.push_back("the sitemap");
        if (ways.empty()) return "reached only through hreflang: no <a href> links to it";
        return "reached through hreflang and " + join(ways, " and ") + ": no <a href> links to it";
      },
      true, "raw HTML + links");
  // When the link graph is only partial, the absence of a link proves nothing. The result just
  // computed is then replaced by one without findings that carries the reason, so this step has to
  // follow the assignment above.
  if (auto why = partial_graph(v.c)) {
    R["HR-039"] = Final{{}, 0, static_cast<std::int64_t>(v.targets.size()), *why};
  }

  // This and the next two tests read i.resp without checking it, so they may only be given targets
  // that have an answer. An absent status counts as 0 and is not broken.
  auto broken = [](Info& i, std::string_view) { return i.resp->status.value_or(0) >= 400; };
  auto elsewhere = [](Info& i, std::string_view t) {
    const std::string_view x = i.resp->canonical;
    // A target that declares no canonical is not elsewhere. HR-013 and IN-071 share this test and
    // differ in wording.
    return !x.empty() && x != t;
  };
  auto noindex = [&v](Info& i, std::string_view t) {
    return i.resp->status == 200 && v.noindex(i, t);
  };
  R["HR-012"] = v.per_page_t(
      "HR-012", [&](const std::string& u) -> Ev { return v.tgt(u, broken, "return 4xx or 5xx"); });
  R["HR-013"] = v.per_page_t("HR-013", [&](const std::string& u) -> Ev {
    return v.tgt(u, elsewhere, "canonicalize elsewhere");
  });
  R["HR-014"] = v.per_page(
      "HR-014",
      [&](const std::string& u) -> Ev {
        std::size_t n = 0;
        std::string first;
        const auto& list = v.entries(u);
        const auto& at = v.infos(u);
        for (std::size_t k = 0; k < list.size(); ++k) {
          if (list[k].target().empty() || !v.blocked(*at[k], list[k].target())) continue;
          // n++ yields the old count, so first is set only at the first hit and stays the first in
          // page order. Entries are counted, not distinct URLs: a blocked target listed under two
          // codes adds 2.
          if (!n++) first = std::string(list[k].target());
        }
        if (!n) return "";
        return std::to_string(n) + " hreflang targets disallowed for Googlebot, first " + first;
      },
      nullptr, "raw HTML + robots.txt");
  R["HR-015"] = v.per_page_t(
      "HR-015", [&](const std::string& u) -> Ev { return v.tgt(u, noindex, "are noindex"); });

  // The verdict on one redirecting target listed under code.
  auto hop = [&v](const std::string& t, std::string_view code) -> Pair {
    // The chain holds the start and every stop after it, so its hops are its size less one: t, b,
    // c makes 2 hops to c. It must not be empty, since back() is read at once.
    std::vector<std::string> chain = v.c.chain(t);
    const std::string& last = chain.back();
    const std::string st = status_text(v.status(t));
    // The last address standing earlier in the chain means a loop. This comes before the length
    // test because a, b, a has three elements and would otherwise be reported as 2 hops. A chain
    // of one element searches an empty range and is no loop.
    if (std::find(chain.begin(), chain.end() - 1, last) != chain.end() - 1) {
      return {"fail", t + " redirects in a loop"};
    }
    if (chain.size() > 2) {
      return {"fail",
              t + " redirects through " + std::to_string(chain.size() - 1) + " hops to " + last};
    }
    // Has to come before the status test: an address that was not fetched may have no status,
    // which is unequal to 200 and would turn a review into a fail.
    if (!v.fetched(last))
      return {"review",
              t + " redirects (" + st + ") to " + last + ", which this crawl did not fetch"};
    if (v.status(last) != 200) {
      return {"fail",
              t + " redirects to " + last + ", which returns " + status_text(v.status(last))};
    }
    // The end counts as equivalent when same_form accepts the two addresses, or when the end page
    // lists itself under the very code that led to t. A target listed as de whose end page lists
    // itself as de is a review; if it lists itself only as fr, it is a fail.
    bool equivalent = same_form(t, last);
    for (const auto& e : v.entries(last)) {
      if (!equivalent && e.target() == last && lower(e.code()) == lower(code)) equivalent = true;
    }
    if (equivalent) return {"review", t + " redirects (" + st + ") to the equivalent page " + last};
    return {"fail", t + " redirects (" + st + ") to " + last + ", another page or locale"};
  };

  R["HR-016"] = v.per_page_t("HR-016", [&](const std::string& u) -> Ev {
    std::vector<Pair> rows;
    const auto& list = v.entries(u);
    const auto& at = v.infos(u);
    for (std::size_t k = 0; k < list.size(); ++k) {
      const Entry& e = list[k];
      const std::string_view t = e.target();
      // The answer is tested before its status is read. An x-default that redirects is left to
      // HR-040.
      if (t.empty() || t == u || !at[k]->resp || is_xdefault(e.code()) ||
          !redirect_status(at[k]->resp->status))
        continue;
      rows.push_back(hop(std::string(t), e.code()));
    }
    return rows.empty() ? Ev() : summarise(rows, " hreflang targets redirect: ");
  });

  R["HR-037"] = v.per_page_t("HR-037", [&](const std::string& u) -> Ev {
    std::vector<Pair> rows;
    const auto& list = v.entries(u);
    const auto& at = v.infos(u);
    for (std::size_t k = 0; k < list.size(); ++k) {
      const Entry& e = list[k];
      const std::string x(e.target());
      if (x.empty() || x == u) continue;
      Info& i = *at[k];
      // The first branch that fits gives the only row for an entry. Robots.txt comes first, so a
      // disallowed target is reported as such and not as a failed fetch.
      if (v.blocked(i, x)) {
        rows.push_back({"fail", x + " is disallowed"});
      } else if (i.failed) {
        // at() throws when the key is absent, so every target marked failed needs its text in
        // v.failures.
        rows.push_back({"fail", x + " gave no response (" + head(v.failures.at(x), 60) + ")"});
      } else if (!i.resp || i.resp->status == 200) {
        continue;
      } else if (redirect_status(i.resp->status)) {
        // Judged by the same hop as in HR-016, so both checks give one verdict on a redirect.
        if (!is_xdefault(e.code())) rows.push_back(hop(x, e.code()));
      } else {
        rows.push_back({"fail", x + " returns " + status_text(i.resp->status)});
      }
    }
    return rows.empty() ? Ev() : summarise(rows, " hreflang URLs not 200: ");
  });

  R["HR-038"] = v.per_page_t("HR-038", [&](const std::string& u) -> Ev {
    const auto& list = v.entries(u);
    const auto& at = v.infos(u);
    const Info& me = v.info(u);
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string_view t = list[k].target();
      // Only a target whose annotations are known and include this page goes on, the reverse of
      // the condition in HR-032. A target that does not link back therefore gets no finding here.
      if (t.empty() || t == u || !at[k]->ann || !v.lists(*at[k], me) || !at[k]->resp) continue;
      const std::string& x = at[k]->resp->canonical;
      if (!x.empty() && x != t)
        return "return link to " + std::string(t) + ", which canonicalizes to " + x;
    }
    return "";
  });

  R["IN-071"] = v.per_page_t("IN-071", [&](const std::string& u) -> Ev {
    return v.tgt(u, elsewhere, "are not canonical");
  });

  R["HR-040"] = v.per_page_t("HR-040", [&](const std::string& u) -> Ev {
    const auto& list = v.entries(u);
    const auto& at = v.infos(u);
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string t(list[k].target());
      if (!is_xdefault(list[k].code()) || t.empty() || !at[k]->resp) continue;
      std::vector<std::string> chain = v.c.chain(t);
      const std::string& last = chain.back();
      // Opens the messages below, so that they name both ends: "x-default /a redirects to /b,
      // which returns 404", or plainly "x-default /a returns 404" without a redirect.
      std::string subject =
          last != t ? "x-default " + t + " redirects to " + last + ", which" : "x-default " + t;
      if (std::find(chain.begin(), chain.end() - 1, last) != chain.end() - 1) {
        return "x-default " + t + " redirects in a loop";
      }
      Info& end = v.info(last);
      // Without an answer from the end of the chain nothing can be said of this x-default, and the
      // next entry is tried.
      if (!end.resp) continue;
      auto s = end.resp->status;
      if (s && *s != 0 && *s >= 400) return subject + " returns " + std::to_string(*s);
      if (s == 200 && v.noindex(end, last)) return subject + " is noindex";
      const std::string& x = end.resp->canonical;
      // The canonical is compared with last and not with t, because the page at the end of the
      // redirects is the one being judged.
      if (s == 200 && !x.empty() && x != last) return subject + " canonicalizes to " + x;
    }
    std::vector<Info*> peers;
    const Info& me = v.info(u);
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string_view t = list[k].target();
      // Peers are the targets that list this page in return, so only pages that share the set are
      // compared below.
      if (!t.empty() && t != u && at[k]->ann && !at[k]->ann->empty() && v.lists(*at[k], me))
        peers.push_back(at[k]);
    }
    if (peers.empty()) return "";
    // Sorted by address, so the page named in the message does not depend on the order of the
    // entries.
    std::sort(peers.begin(), peers.end(),
              [](const Info* a, const Info* b) { return *a->url < *b->url; });
    const std::vector<std::string>& mine = v.xd(u);
    for (Info* t : peers) {
      const std::vector<std::string>& theirs = v.xd(*t);
      // Two pages without any x-default agree. If only the other page has one, the text reads
      // "none here" followed by its address, and the first peer that differs ends the check.
      if (theirs != mine) {
        return "x-default differs across the set: " + (mine.empty() ? "none" : join(mine, ", ")) +
               " here, " + (theirs.empty() ? "none" : join(theirs, ", ")) + " on " + *t->url;
      }
    }
    return "";
  });
}

void return_checks(View& v, std::map<std::string, Final>& R) {
  R["HR-032"] = v.per_page_t(
      "HR-032",
      [&](const std::string& u) -> Ev {
        std::size_t n = 0;
        std::string first;
        const auto& list = v.entries(u);
        const auto& at = v.infos(u);
        const Info& me = v.info(u);
        for (std::size_t k = 0; k < list.size(); ++k) {
          const std::string_view t = list[k].target();
          // A target whose annotations are not known is passed over, since a link back can be
          // denied only for a page whose set was read.
          if (t.empty() || t == u || !at[k]->ann || v.lists(*at[k], me)) continue;
          if (!n++) first = std::string(t);
        }
        if (!n) return "";
        return std::to_string(n) + " hreflang targets do not link back, first " + first;
      },
      "raw HTML of both pages", [&v](const std::string& u) { return v.canonicalized(u); });
  // A copy of the finished result, so HR-032 must be stored first and later changes to it do not
  // reach this id.
  R["IN-056B"] = R["HR-032"];
}

}  // namespace zelto::checks::hreflang

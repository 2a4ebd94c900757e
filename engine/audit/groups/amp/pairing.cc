// The AMP pairing and the 20 outcomes over it, computed once in the site
// stage: each AMP URL with the pages that name it (refs), the AMP URLs the
// crawl fetched (got) and fetched as 200 HTML (ok), and the canonical page
// of each AMP page that points elsewhere (targets).
#include <algorithm>
#include <functional>

#include "amp.h"

namespace zelto::checks::amp_group {

namespace {

using Test = std::function<std::string(const std::string&)>;
using PairTest = std::function<std::string(const std::string& a, const std::string& t)>;

// The separator precedes every item but the first, so an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? std::string(sep) : "") + items[i];
  return out;
}

// Holds the lists every outcome reads. The constructor fills the AMP URL side; pair_targets() must
// then run once before tgt() or tgt_named() is used. It keeps references to the crawl and the
// facts, so both must outlive it.
class Pairing {
 public:
  Pairing(Crawl& c, const FactsMap& A) : c_(c), A_(A), resp_(c.resp()), html_(c.html()) {
    for (const std::string& u : c.html_bodies()) {  // ascending
      auto f = A_.find(u);
      // A null entry is a page that names no AMP URL and is not marked as AMP, so it has nothing
      // to add.
      if (f == A_.end() || !f->second) continue;
      // Pages are visited in ascending order, so each list in refs_ is ascending too. A page that
      // names the same URL twice is listed twice.
      for (const std::string& t : f->second->links)
        if (!t.empty()) refs_[t].push_back(u);
    }
    // The map's keys are sorted and unique, so amps_, got_ and ok_ come out sorted without
    // duplicates, each a subset of the one before.
    for (const auto& [a, pages] : refs_) {
      amps_.push_back(a);
      if (resp_.count(a)) got_.push_back(a);
    }
    // AMP URLs with no stored response: 10 named and 8 answered gives 2.
    nc_ = static_cast<std::int64_t>(amps_.size() - got_.size());
    for (const std::string& a : got_)
      if (status(a) == 200 && html_.count(a)) ok_.push_back(a);
  }

  // Answers 0 for a URL without a response or without a recorded status, a value outside every
  // range tested below.
  std::int64_t status(const std::string& u) const {
    auto it = resp_.find(u);
    return it == resp_.end() ? 0 : it->second.status.value_or(0);
  }
  bool is_amp(const std::string& u) const {
    auto it = A_.find(u);
    return it != A_.end() && it->second && it->second->amp;
  }
  // The stored canonical, else the first rel=canonical of the Link header.
  std::string canon(const std::string& u) const {
    auto it = resp_.find(u);
    if (it != resp_.end() && !it->second.canonical.empty()) return it->second.canonical;
    const std::vector<LinkEntry> link = c_.link_header(u, "canonical");
    return link.empty() ? "" : link.front().first;
  }

  // Runs fn on each URL; an empty string means nothing to report, any other text becomes the
  // finding's detail. Unless n_nc is given, the third value is nc_, the AMP URLs that were never
  // answered.
  Final each(const std::vector<std::string>& urls, const Test& fn,
             const std::string& needs = "responses", std::optional<std::int64_t> n_nc = {}) const {
    Final out{{}, static_cast<std::int64_t>(urls.size()), n_nc.value_or(nc_), needs};
    for (const std::string& u : urls) {
      std::string e = fn(u);
      if (!e.empty()) out.findings.push_back({u, std::move(e)});
    }
    return out;
  }

  // Keeps only AMP pages whose canonical is present and points to another URL. A second call would
  // append to tg_ and count tnc_ again.
  void pair_targets() {
    for (const std::string& a : ok_) {
      std::string t = canon(a);
      if (!t.empty() && t != a) targets_[a] = std::move(t);
    }
    for (const auto& [a, t] : targets_) {
      tg_.push_back(a);
      // Counts pairs, not distinct pages: two AMP pages sharing one unanswered canonical add 2.
      if (!resp_.count(t)) ++tnc_;
    }
  }

  // Pairs whose canonical has no response move from the second value to the third. With 5 pairs, 2
  // of them unanswered, and nc_ at 3, the values are 3 and 5.
  Final tgt(const PairTest& fn) const {
    Final out{{}, static_cast<std::int64_t>(tg_.size()) - tnc_, nc_ + tnc_, "responses"};
    for (const std::string& a : tg_) {
      const std::string& t = targets_.at(a);
      if (!resp_.count(t)) continue;
      std::string e = fn(a, t);
      if (!e.empty()) out.findings.push_back({a, std::move(e)});
    }
    return out;
  }
  // The same for a test that reads the canonical page itself: each finding
  // stands on its AMP page and that page (a canonical page not read gives
  // none, and touches only its own pair).
  Final tgt_named(const PairTest& fn) const {
    Final out = tgt(fn);
    out.named = true;
    // In tgt() a finding's url is the AMP page, which is a key of targets_, so at() cannot throw.
    // Groups are added in the same order as the findings.
    for (const Finding& f : out.findings) out.groups.push_back({f.url, targets_.at(f.url)});
    return out;
  }

  // For each AMP URL of ok, the pages naming it that are no AMP pages.
  std::map<std::string, std::vector<std::string>> nonamp_refs() const {
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& a : ok_) {
      // Creates the entry even when no page qualifies, so a later at() for any URL of ok_ succeeds
      // with an empty list.
      auto& list = out[a];
      for (const std::string& u : refs_.at(a))
        if (!is_amp(u)) list.push_back(u);
    }
    return out;
  }

  Crawl& c_;
  const FactsMap& A_;
  const Responses& resp_;
  const PageList& html_;
  std::map<std::string, std::vector<std::string>> refs_;
  std::vector<std::string> amps_, got_, ok_, tg_;
  std::map<std::string, std::string> targets_;
  std::int64_t nc_ = 0, tnc_ = 0;
};

// Half-open range: in(s, 400, 500) accepts 400 to 499.
bool in(std::int64_t s, std::int64_t lo, std::int64_t hi) {
  return s >= lo && s < hi;
}

}  // namespace

// The AMP URL checks come first, then the pairs are built and the checks on canonical pages
// follow. The lambdas borrow p, c and A and are run before this function returns.
Results after(Crawl& c, const FactsMap& A) {
  Results R;
  Pairing p(c, A);
  auto code = [&](const std::string& u) { return std::to_string(p.status(u)); };

  R.emplace_back("HT-031", p.each(
                               p.ok_,
                               [&](const std::string& a) -> std::string {
                                 return p.is_amp(a) ? ""
                                                    : "named by rel=amphtml, but its <html> "
                                                      "has no amp attribute";
                               },
                               "raw HTML"));
  R.emplace_back("HT-032", p.each(
                               p.ok_,
                               [&](const std::string& a) -> std::string {
                                 // canon() also reads the Link header, so a canonical declared
                                 // only there satisfies this check.
                                 return p.canon(a).empty() ? "AMP page without a canonical" : "";
                               },
                               "raw HTML + headers"));
  R.emplace_back("RE-019", p.each(p.got_, [&](const std::string& a) -> std::string {
    return in(p.status(a), 500, 600) ? "AMP URL returns " + code(a) : "";
  }));
  // The range includes 403, so such a URL is reported here and under AM-006 as well.
  R.emplace_back("RE-020", p.each(p.got_, [&](const std::string& a) -> std::string {
    return in(p.status(a), 400, 500) ? "AMP URL returns " + code(a) : "";
  }));
  R.emplace_back("RE-021", p.each(p.got_, [&](const std::string& a) -> std::string {
    // at() cannot throw here, because got_ holds only URLs that have a response.
    return in(p.status(a), 300, 400) ? "AMP URL redirects to " + p.resp_.at(a).redirect_to : "";
  }));
  R.emplace_back("AM-006", p.each(p.got_, [&](const std::string& a) -> std::string {
    return p.status(a) == 403 ? "AMP URL returns 403" : "";
  }));
  R.emplace_back("AM-011", p.each(p.got_, [&](const std::string& a) -> std::string {
    const std::vector<std::string> chain = c.chain(a);
    if (chain.size() <= 2) return "";
    // Looks for the chain's last URL among the earlier ones; getting back the end of that range
    // means it was not found. A, B, A is a loop, while A, B, C is a plain chain.
    if (std::find(chain.begin(), chain.end() - 1, chain.back()) == chain.end() - 1) return "";
    return "redirect loop: " + joined(chain, " -> ");
  }));
  // Goes over amps_, not got_, since a robots rule can be tested without a response; for the same
  // reason the unanswered count is passed as 0.
  R.emplace_back("AM-005", p.each(
                               p.amps_,
                               [&](const std::string& a) -> std::string {
                                 return c.internal(a) && c.disallowed(a)
                                            ? "AMP URL disallowed for Googlebot"
                                            : "";
                               },
                               "robots.txt", 0));
  R.emplace_back("ME-002", p.each(
                               p.ok_,
                               [&](const std::string& a) -> std::string {
                                 return c.noindex(a) ? "AMP URL is noindex" : "";
                               },
                               "raw HTML + headers"));

  // Every tgt() and tgt_named() call below reads the lists filled here, so this has to come first.
  p.pair_targets();
  auto canonical = [](const std::string& t) { return "canonical " + t; };
  R.emplace_back("RE-016", p.tgt([&](const std::string&, const std::string& t) -> std::string {
    return in(p.status(t), 500, 600) ? canonical(t) + " returns " + code(t) : "";
  }));
  R.emplace_back("RE-017", p.tgt([&](const std::string&, const std::string& t) -> std::string {
    return in(p.status(t), 400, 500) ? canonical(t) + " returns " + code(t) : "";
  }));
  R.emplace_back("RE-018", p.tgt([&](const std::string&, const std::string& t) -> std::string {
    return in(p.status(t), 300, 400) ? canonical(t) + " redirects" : "";
  }));
  R.emplace_back("AM-004", p.tgt([&](const std::string&, const std::string& t) -> std::string {
    return p.status(t) == 403 ? canonical(t) + " returns 403" : "";
  }));
  R.emplace_back("ME-001", p.tgt([&](const std::string&, const std::string& t) -> std::string {
    return p.status(t) == 200 && c.noindex(t) ? canonical(t) + " is noindex" : "";
  }));
  R.emplace_back(
      "AM-001", p.tgt_named([&](const std::string&, const std::string& t) -> std::string {
        if (p.status(t) != 200) return "";
        // Follows one step further: AMP page a names t, and t names again. A canonical page that
        // names itself or nothing passes.
        const std::string again = p.canon(t);
        return !again.empty() && again != t ? canonical(t) + " canonicalizes to " + again : "";
      }));
  const auto& indexable = c.indexable();
  R.emplace_back("AM-002", p.tgt([&](const std::string&, const std::string& t) -> std::string {
    // Any answered canonical with a status other than 200 is reported here too, besides its own
    // status check.
    return p.status(t) == 200 && indexable.count(t) ? "" : canonical(t) + " is not indexable";
  }));
  {
    // Built by hand because tgt() skips canonicals without a response, while a robots rule applies
    // to those as well. All pairs therefore count as checked and none as unanswered.
    Final f{{}, static_cast<std::int64_t>(p.tg_.size()), 0, "robots.txt"};
    for (const std::string& a : p.tg_) {
      const std::string& t = p.targets_.at(a);
      if (c.internal(t) && c.disallowed(t))
        f.findings.push_back({a, canonical(t) + " disallowed for Googlebot"});
    }
    R.emplace_back("AM-003", std::move(f));
  }

  const auto nonamp = p.nonamp_refs();
  R.emplace_back("AM-008", p.each(
                               p.ok_,
                               [&](const std::string& a) -> std::string {
                                 const auto& refs = nonamp.at(a);
                                 if (refs.empty()) return "";
                                 const std::string own = p.canon(a);
                                 // Only an AMP page with no canonical or one to itself goes on;
                                 // one that points elsewhere is left to the pair checks.
                                 if (!own.empty() && own != a) return "";
                                 return (own.empty() ? "AMP page with no canonical (HT-032)"
                                                     : "AMP page canonical to itself") +
                                        std::string(" while ") + refs.front() +
                                        " names it as its AMP version";
                               },
                               "raw HTML"));
  R.emplace_back(
      "AM-009", p.tgt_named([&](const std::string&, const std::string& t) -> std::string {
        return p.html_.count(t) && p.is_amp(t) ? canonical(t) + " is another AMP page" : "";
      }));
  R.emplace_back("AM-010",
                 p.tgt_named([&](const std::string& a, const std::string& t) -> std::string {
                   auto f = A.find(t);
                   // No entry in A means the canonical page's facts were not collected, so nothing
                   // can be said about its links.
                   if (f == A.end() || p.status(t) != 200) return "";
                   static const std::vector<std::string> kNone;
                   // A null entry differs from a missing one: the page was read but names no AMP
                   // URL, so it is treated as an empty list and reported. kNone is static so that
                   // the reference has a lasting object to bind to.
                   const auto& back = f->second ? f->second->links : kNone;
                   return std::find(back.begin(), back.end(), a) != back.end()
                              ? ""
                              : canonical(t) + " has no rel=amphtml back to it";
                 }));
  return R;
}

}  // namespace zelto::checks::amp_group

// Where a page's canonical points (noindex, redirecting, failing, itself
// canonicalised, another site) and internal URLs that answer an error or
// never answered while internal links point to them.
#include <algorithm>
#include <array>
#include <set>

#include "audit/base/finding_log.h"
#include "audit/base/streamed.h"
#include "core/text.h"
#include "crawl/stored_crawl/import_facts.h"
#include "frame.h"

namespace zelto::checks::indexation {

namespace {

using Note = std::function<std::string(std::int64_t)>;

std::string no_note(std::int64_t) {
  return "";
}

std::string redirect_note(std::int64_t s) {
  if (s == 302 || s == 303 || s == 307) {
    return " (a temporary redirect: RFC 6596 allows its source as a target; the list follows the "
           "tools, which flag every 3xx)";
  }
  return "";
}

std::string retry_note(std::int64_t s) {
  return s == 503 ? " (still, after the crawl asked again)" : "";
}

std::string slowdown_note(std::int64_t s) {
  return s == 429 || s == 503
             ? " (the server's slow-down answer, still given after the crawl asked again)"
             : "";
}

std::vector<Finding> target(const Run& r, std::int64_t lo, std::int64_t hi, const Note& note) {
  std::vector<Finding> out;
  for (const auto& u : r->allhtml) {
    std::string t = r->canon_of(u);
    if (t.empty()) continue;
    auto s = r->status(t);
    if (!s || *s == 0 || *s < lo || *s >= hi || *s == 429) continue;
    out.push_back({u, "canonical target " + t + " returns " + std::to_string(*s) + note(*s), {}});
  }
  return out;
}

// How often the crawl asked for url before it gave up (3 when it kept no count).
std::int64_t tries_of(Crawl& c, const std::string& url) {
  if (!c.has_column("urls", "tries")) return 3;
  auto n = c.db.scalar("SELECT tries FROM urls WHERE url=?", {url});
  return n.is_null() || n.as_int() <= 0 ? 3 : n.as_int();
}

std::string trailing_colons_off(std::string s) {
  while (!s.empty() && s.back() == ':') s.pop_back();
  return s;
}

// How a page or stylesheet loads a resource, as the evidence says it.
const std::array<std::pair<const char*, const char*>, 8> kUses = {{
    {"//img/@src | //img/@srcset | //picture/source/@srcset | //input[@type='image']/@src",
     "an image"},
    {"//link[contains(concat(' ', translate(normalize-space(@rel), 'STYLEHET', 'stylehet'), ' '),"
     " ' stylesheet ')]/@href",
     "a stylesheet"},
    {"//script/@src", "a script"},
    {"//link[contains(concat(' ', translate(normalize-space(@rel), 'MODULEPRA', 'modulepra'), ' "
     "'), ' modulepreload ')]/@href",
     "a script"},
    {"//link[contains(concat(' ', translate(normalize-space(@rel), 'ICONAPLETUHR', "
     "'iconapletuhr'), ' '), ' icon ') or contains(concat(' ', translate(normalize-space(@rel), "
     "'ICONAPLETUHR', 'iconapletuhr'), ' '), ' apple-touch-icon')]/@href",
     "an icon"},
    {"//link/@href", "a linked file"},
    {"//video/@poster | //video/@src | //audio/@src | //source/@src | //track/@src", "media"},
    {"//iframe/@src | //embed/@src | //object/@data", "an embedded page"},
}};

const Regex& css_address() {
  static const Regex re(R"((?i)\.css(\?|#|$))");
  return re;
}

// The stated use of target by user: a stylesheet's @import or url(), or
// the element of an HTML page that names it ("a resource" when none does:
// a page the cut or a script changed).
std::string use_of(Frame& r, const std::string& user, const std::string& target) {
  Crawl& c = r.c;
  if (!c.html().count(user)) {
    if (css_address().search(target)) return "an @import";
    return crawl::IMG_RX.search(target) ? "an image of a stylesheet" : "a url() of a stylesheet";
  }
  auto d = c.doc(user);
  if (!d) return "a resource";
  const Resolver& resolve = r.resolver(user, *d);
  for (const auto& [xpath, label] : kUses) {
    for (const auto& v : d->root().xpath_strings(xpath)) {
      if (resolve(strip(v)) == target) return label;
      // A srcset names candidates, each an address then its width or density.
      for (std::size_t at = 0; at <= v.size();) {
        std::size_t comma = std::min(v.find(',', at), v.size());
        std::string address = strip(std::string_view(v).substr(at, comma - at));
        address = address.substr(0, address.find_first_of(" \t\n"));
        if (!address.empty() && resolve(address) == target) return label;
        at = comma + 1;
      }
    }
  }
  // An inline style sheet's @import or url().
  for (const auto& css : d->root().xpath_strings("//style")) {
    const crawl::StyleRefs refs = crawl::style_fetches(css);
    for (const auto& ref : refs.imports) {
      if (resolve(ref) == target) return "an @import";
    }
    for (const auto& ref : refs.urls) {
      if (resolve(ref) == target) return "a url() of an inline style";
    }
  }
  return "a resource";
}

// ", loaded as <how> by N pages, first <page>" for a resource's users.
std::string uses_text(Frame& r, const std::string& target, const std::vector<std::string>& users) {
  if (users.empty()) return "";
  const std::string& first = users.front();
  bool sheet = !r.c.html().count(first);
  std::size_t n = users.size();
  std::string whom =
      sheet ? (n == 1 ? " stylesheet" : " stylesheets") : (n == 1 ? " page" : " pages");
  return ", loaded as " + use_of(r, first, target) + " by " + std::to_string(n) + whom +
         ", first " + first;
}

}  // namespace

void target_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  const auto n = static_cast<std::int64_t>(r->allhtml.size());
  std::int64_t untested = 0, slow = 0;
  for (const auto& u : r->allhtml) {
    std::string t = r->canon_of(u);
    if (t.empty() || t == u) continue;
    if (!r->resp.count(t)) ++untested;
    if (r->status(t) == 429) ++slow;
  }

  if (r->meta_not_imported) {
    store(R, "IN-018", r->not_imported(r->allhtml.size()));
  } else {
    Final f{{}, n - untested, untested, "responses"};
    for (const auto& u : r->allhtml) {
      std::string t = r->canon_of(u);
      if (t.empty() || t == u || !r->resp.count(t)) continue;
      if (r->status(t) == 200 && r->noindex(t)) {
        f.findings.push_back({u, "canonical target " + t + " is noindex", {}});
      }
    }
    name_basis(c, f, r->canonical_target());
    store(R, "IN-018", f);
  }

  std::string basis = "responses";
  if (slow) {
    basis += " (" + std::to_string(slow) +
             " pages whose canonical target kept answering 429, the server's slow-down answer, "
             "after the crawl asked again: its status is unknown)";
  }
  // The verdict reads the target's answer: a page whose target's fetch
  // failed is not read, and each finding stands on its own page.
  const NameMap<std::string> failed = c.failed_urls();
  std::vector<Unread> unanswered;
  for (const auto& u : r->allhtml) {
    const std::string t = r->canon_of(u);
    if (!t.empty() && t != u && failed.count(t)) unanswered.push_back({u, Unread::EVIDENCE, ""});
  }
  auto by_status = [&](std::int64_t lo, std::int64_t hi, const Note& note) {
    Final f{target(r, lo, hi, note), n - untested - slow, untested + slow, basis};
    f.named = true;
    f.unread = unanswered;
    return f;
  };
  store(R, "IN-019", by_status(300, 400, redirect_note));
  store(R, "IN-020", by_status(500, 600, retry_note));
  store(R, "IN-021", by_status(400, 500, no_note));

  Final again{{}, n - untested, untested, "responses"};
  Final elsewhere{{}, n, 0, "responses"};
  for (const auto& u : r->allhtml) {
    std::string t = r->canon_of(u);
    if (t.empty()) continue;
    std::string t2 = r->canon_of(t);
    if (t != u && !t2.empty() && t2 != t) {
      again.findings.push_back({u, "canonical to " + t + ", which canonicalizes to " + t2, {}});
    }
    if (!c.internal(t)) elsewhere.findings.push_back({u, "canonical to another site: " + t, {}});
  }
  name_basis(c, again, r->canonical_target());
  store(R, "IN-022", again);
  store(R, "IN-023", elsewhere);

  // Broken internal URLs, with their internal inlinks: the crawl's count of
  // every URL's internal inlinks, read in one pass over the links (and kept
  // for the groups after), not a look-up in the links a failed URL.
  // A page's use of an image, stylesheet, imported stylesheet or script is
  // an inlink of it too: the pages that load each broken URL, read in one
  // pass over the stored resources.
  auto links_to = [&](const std::string& u) -> std::int64_t { return c.inlinks_of(u); };
  auto broken_status = [](const std::optional<std::int64_t>& s) {
    return s && *s >= 400 && *s < 600;
  };
  std::set<std::string> candidates;
  for (const auto& [u, rec] : r->resp) {
    if (broken_status(rec.status)) candidates.insert(u);
  }
  for (const auto& [u, s] : r->failed_states) {
    if (s.state == "failed" && !r->resp.count(u) && c.internal(u)) candidates.insert(u);
  }
  auto users = c.resource_users(candidates);
  candidates = {};
  auto used_by = [&](const std::string& u) -> const std::vector<std::string>& {
    static const std::vector<std::string> none;
    auto it = users.find(u);
    return it == users.end() ? none : it->second;
  };
  auto inlinks_text = [&](const std::string& u, std::int64_t k) {
    const auto& uses = used_by(u);
    std::string out =
        k > 0 || uses.empty() ? ", " + std::to_string(k) + (k == 1 ? " inlink" : " inlinks") : "";
    return out + uses_text(*r, u, uses);
  };
  std::vector<std::pair<Finding, std::int64_t>> errors;  // finding, status
  for (const auto& [u, rec] : r->resp) {
    if (!broken_status(rec.status)) continue;
    auto k = links_to(u);
    if (k <= 0 && used_by(u).empty()) continue;
    errors.push_back(
        {{u,
          "status " + std::to_string(*rec.status) + slowdown_note(*rec.status) + inlinks_text(u, k),
          {}},
         *rec.status});
  }
  // Responses come unordered from the map; findings go in URL order.
  std::sort(errors.begin(), errors.end(),
            [](const auto& a, const auto& b) { return a.first.url < b.first.url; });
  std::vector<Finding> no_answer;
  for (const auto& [u, s] : r->failed_states) {
    if (s.state != "failed" || r->resp.count(u) || !c.internal(u)) continue;
    auto k = links_to(u);
    if (k <= 0 && used_by(u).empty()) continue;
    std::string reason = trailing_colons_off(strip(s.reason.empty() ? "failed" : s.reason));
    no_answer.push_back({u,
                         "no answer: " + reason + " (" + std::to_string(tries_of(c, u)) +
                             " tries)" + inlinks_text(u, k),
                         {}});
  }
  const auto crawled = static_cast<std::int64_t>(r->resp.size());
  Final broken{{}, crawled + static_cast<std::int64_t>(no_answer.size()), 0, "responses + links"};
  Final server{{}, crawled, 0, "responses + links"};
  // Held until they are written as a page check holds its findings (a
  // page and one of the texts each): a site's broken links can run to tens
  // of thousands, kept through the whole page pass.
  const auto table =
      std::make_shared<const PageList>(r->resp.table(), std::vector<std::uint32_t>{});
  FindingLog broken_log, server_log;
  for (auto& [f, s] : errors) {
    if (s >= 500) server_log.add(table, f.url, f.evidence, std::nullopt);
    broken_log.add(table, f.url, std::move(f.evidence), std::nullopt);
  }
  errors = {};
  for (auto& f : no_answer) broken_log.add(table, f.url, std::move(f.evidence), std::nullopt);
  auto kept = [&](Final counts, FindingLog log) -> Outcome {
    if (!c.has_links() && !has_counted_inlinks(c)) return needs_links(c, std::move(counts));
    return logged(std::move(counts), std::move(log));
  };
  store(R, "IN-001B", kept(std::move(broken), std::move(broken_log)));
  store(R, "IN-120", kept(std::move(server), std::move(server_log)));
}

}  // namespace zelto::checks::indexation

// Pages that earn clicks in Google Search held against what the crawl saw
// of them. Pages Search Console lists that the crawl did not fetch are
// known by the live status the Search Console step asked for after the
// crawl (its probes), without following redirects.
#include "connected.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/name_hash.h"
#include "core/numbers.h"

namespace zelto::checks::connected {

namespace {

constexpr const char* PROBE_PURPOSE = "search console page";

struct Live {
  std::int64_t status = 0;
  std::string redirect_to;
};

struct Known {
  Frame& f;
  std::map<std::string, Live> live;

  bool known(const std::string& u) const { return f.c.resp().count(u) > 0 || live.count(u) > 0; }
  // The crawl's own status first, then the probe's; nothing when neither.
  std::optional<std::int64_t> status(const std::string& u) const {
    if (const auto it = f.c.resp().find(u); it != f.c.resp().end()) return it->second.status;
    if (const auto it = live.find(u); it != live.end()) return it->second.status;
    return std::nullopt;
  }
  std::int64_t status_or(const std::string& u, std::int64_t fallback) const {
    return status(u).value_or(fallback);
  }
};

std::map<std::string, Live> live_records(Crawl& c) {
  std::map<std::string, Live> out;
  for (const Probe& p : c.probes()) {
    if (p.purpose != PROBE_PURPOSE || !p.status || *p.status == 0) continue;
    out[normal(p.url)] = Live{*p.status, p.redirect_to};
  }
  return out;
}

std::string with_clicks_text(const Frame& f, const std::string& u) {
  return format_thousands(f.clicks(u)) + " clicks in Search Console";
}

Final traffic(const Known& k, const std::function<bool(const std::string&)>& cond,
              const std::string& label) {
  Final out;
  for (const std::string& u : k.f.with_clicks) {
    if (!k.known(u)) {
      ++out.not_checkable;
      continue;
    }
    ++out.judged;
    if (cond(u)) out.findings.push_back({u, label + ", " + with_clicks_text(k.f, u)});
  }
  out.needs = "Search Console clicks + the crawl" + k.f.closing();
  return out;
}

// Addresses the crawl left unfetched (queued or being fetched when it
// ended), from the run's ledger; 0 when the ledger cannot be read.
std::int64_t unfetched(const Crawl& c) {
  std::string text;
  if (!try_read_file(c.run() / "ledger.json", text)) return 0;
  Json ledger = try_parse_json(text);
  if (!ledger.is_object() || !ledger.contains("states") || !ledger["states"].is_object()) return 0;
  std::int64_t n = 0;
  for (const char* state : {"queued", "fetching"}) {
    const Json& v = ledger["states"].contains(state) ? ledger["states"][state] : Json();
    if (v.is_null()) continue;
    if (!v.is_number_integer()) return 0;
    n += v.get<std::int64_t>();
  }
  return n;
}

Final disallowed(Frame& f) {
  Final out;
  for (const std::string& u : f.with_clicks) {
    if (f.c.internal(u) && f.c.disallowed(u)) {
      out.findings.push_back({u, "disallowed by robots.txt, " + with_clicks_text(f, u)});
    }
  }
  out.judged = static_cast<std::int64_t>(f.with_clicks.size());
  out.needs = "Search Console clicks + robots.txt" + f.closing();
  return out;
}

Final orphans(Frame& f, const Known& k) {
  std::optional<std::string> reason = partial_graph(f.c);
  std::int64_t left = unfetched(f.c);
  const std::int64_t n = static_cast<std::int64_t>(f.with_clicks.size());
  if (!f.c.has_links() || reason || left != 0) {
    std::string why = left != 0 ? " (this crawl stopped with " + format_thousands(left) +
                                      " addresses not fetched: the pages that link to them may "
                                      "be among them)"
                                : " (" + reason.value_or("this crawl kept no links") + ")";
    return Final{{}, 0, n == 0 ? 1 : n, "links of a full crawl" + why};
  }
  // A page not read links as a crawl last read it, so each finding stands
  // on its own page.
  NameSet linked_when_read;
  for (const auto& l : f.c.last_links().links)
    if (f.c.internal(l.src)) linked_when_read.insert(l.dst);
  Final out;
  out.named = true;
  const std::string start = normal(f.c.start());
  for (const std::string& u : f.with_clicks) {
    if (!f.c.internal(u) || f.c.inlinks_of(u) != 0 || linked_when_read.count(u) || u == start)
      continue;
    if (k.status_or(u, 200) != 200) continue;
    out.findings.push_back({u, "no internal link reaches it, " + with_clicks_text(f, u)});
  }
  out.judged = n;
  out.needs = "Search Console clicks + links" + f.closing();
  return out;
}

}  // namespace

void clicks_against_crawl(Frame& f) {
  Known k{f, live_records(f.c)};
  Crawl& c = f.c;
  auto is = [&](std::int64_t want) {
    return [&k, want](const std::string& u) { return k.status(u) == want; };
  };
  auto between = [&](std::int64_t low, std::int64_t high) {
    return [&k, low, high](const std::string& u) {
      std::int64_t s = k.status_or(u, 0);
      return s >= low && s < high;
    };
  };
  store(f.R, "OR-003",
        traffic(
            k,
            [&](const std::string& u) {
              if (k.status(u) != 200) return false;
              const auto it = c.resp().find(u);
              return it != c.resp().end() && !it->second.canonical.empty() &&
                     it->second.canonical != u;
            },
            "canonicalized"));
  store(f.R, "OR-004", disallowed(f));
  store(f.R, "OR-005", traffic(k, is(403), "answers 403"));
  store(f.R, "OR-008",
        traffic(
            k,
            [&](const std::string& u) {
              return k.status(u) == 200 && c.html().count(u) && c.noindex(u);
            },
            "noindex"));
  store(f.R, "OR-009",
        traffic(
            k, [&](const std::string& u) { return between(400, 500)(u) && k.status(u) != 403; },
            "answers 4xx"));
  store(f.R, "OR-014", traffic(k, between(300, 400), "redirects"));
  store(f.R, "OR-012", orphans(f, k));
}

}  // namespace zelto::checks::connected

// The five checks over the rows of one crawl: broken targets, dead
// domains, server errors seen twice, and redirects that end well or badly.
#include <set>

#include "core/clock.h"
#include "core/text.h"
#include "external.h"

namespace zelto::checks::external_group {

namespace {

constexpr std::size_t kErrorCut = 100;
constexpr std::size_t kRedirectCut = 80;
constexpr double kDay = 86400;
constexpr std::size_t kOutageHosts = 5;

const std::string SOURCE = "links to other sites";
const std::string SOURCE_PREVIOUS = "links to other sites, in this crawl and the previous one";
const std::string SOURCE_DAY = "links to other sites, in this crawl and one at least a day earlier";

// The upper bound is excluded: in(499, 400, 500) holds and in(500, 400, 500) does not.
bool in(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return v >= lo && v < hi;
}

std::string num(std::int64_t v) {
  return std::to_string(v);
}

// Counts code points, not bytes, so a cut never leaves half a UTF-8 character in the evidence.
std::string cut(const std::string& text, std::size_t n) {
  std::u32string u = to_u32(text);
  if (u.size() <= n) return text;
  u.resize(n);
  return from_u32(u);
}

std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

bool not_asked(const Row& r) {
  return r.error.starts_with(NOT_ASKED);
}

// The crawl-wide DNS outage: at least five distinct hosts failed their
// name lookup, and they are at least half of all hosts of the targets and
// of their redirect targets.
struct Outage {
  // When set, failed lookups are counted as not judged instead of being reported as dead domains
  // or broken redirects.
  bool mass = false;
  std::string why;
};

Outage outage(const std::vector<Row>& rows) {
  std::set<std::string> failing, all;
  for (const Row& r : rows) {
    all.insert(host(r.url));
    if (r.hops && !r.final_url.empty()) all.insert(host(r.final_url));
    // The loop marker is also stored as an error, so it is left out here. After hops the lookup
    // that failed was that of the final address; without hops it was the target's own, and a
    // status then rules the row out.
    if (!r.error.empty() && r.error != LOOP && (!r.status || r.hops) && failure(r.error) == "dns")
      failing.insert(host(r.hops ? r.final_url : r.url));
  }
  Outage o;
  // Five failing hosts out of ten make an outage (10 <= 10), five out of eleven do not, and four
  // out of four are too few. Doubling avoids the rounding of an integer division.
  o.mass = failing.size() >= kOutageHosts && all.size() <= 2 * failing.size();
  o.why = num(failing.size()) + " of the " + num(all.size()) +
          " linked sites failed their DNS lookup on this computer at once, more likely its "
          "network, a VPN or a DNS filter than dead domains: check again on the next crawl";
  return o;
}

class Judge {
 public:
  // The input is kept by reference and must outlive this object. The rows are the asked ones only,
  // so n() leaves out the unasked targets.
  Judge(const Input& in, std::vector<Row> rows) : in_(in), rows_(std::move(rows)) {}

  std::string on(const std::string& url) const {
    auto it = in_.first.find(url);
    return ", linked from " + (it == in_.first.end() ? std::string("?") : it->second);
  }

  // An address the earlier crawl did not see gives zeros, which lie outside the 500 range and so
  // never confirm a server error.
  std::pair<std::int64_t, std::int64_t> before(const std::string& url) const {
    auto it = in_.before.seen.find(url);
    return it == in_.before.seen.end() ? std::pair<std::int64_t, std::int64_t>{0, 0} : it->second;
  }

  std::int64_t n() const { return static_cast<std::int64_t>(rows_.size()); }

  Final broken() const {
    Final f;
    std::map<std::int64_t, std::int64_t> other;
    std::int64_t left = 0;
    for (const Row& r : rows_) {
      // Redirected targets belong to redirects(), but they still count as judged here.
      if (r.hops || !in(r.status, 400, 500)) continue;
      if (r.status == 404 || r.status == 410) {
        f.findings.push_back({r.url, "answers " + num(r.status) + on(r.url)});
      } else {
        // The map sorts by status, so the note reads in a steady order, such as "403 on 12, 429 on
        // 3".
        ++other[r.status];
        ++left;
      }
    }
    f.judged = n() - left;
    f.not_checkable = left;
    f.needs = SOURCE;
    if (!other.empty()) {
      std::vector<std::string> parts;
      for (auto [status, count] : other) parts.push_back(num(status) + " on " + num(count));
      f.needs += " (not judged: " + joined(parts, ", ") +
                 "; 403 and 429 are often a block of crawlers, so check those links in a browser)";
    }
    return f;
  }

  Final dead_domains(const Outage& o) const {
    Final f;
    std::int64_t other = 0, tls = 0, dns = 0;
    for (const Row& r : rows_) {
      // A row with a status got an answer from the target itself, so its error says nothing
      // against the target's own domain.
      if (r.error.empty() || r.status) continue;
      const std::string kind = failure(r.error);
      if (kind == "dns" && !o.mass) {
        f.findings.push_back(
            {r.url, "its domain does not resolve (DNS lookup failed on this computer: " +
                        cut(r.error, kErrorCut) + "; a VPN or DNS filter can also cause this)" +
                        on(r.url)});
      } else {
        // The conditional picks the counter to raise. A "dns" row arrives here only during an
        // outage, which is why the note for dns is the outage's text.
        ++(kind == "dns" ? dns : kind == "tls" ? tls : other);
      }
    }
    std::vector<std::string> notes;
    if (other)
      notes.push_back(num(other) +
                      " timed out or refused the connection, which can be bot protection");
    if (tls)
      notes.push_back(num(tls) +
                      " failed the secure connection (a certificate error, which browsers show as "
                      "a warning page)");
    if (dns) notes.push_back(o.why);
    f.not_checkable = other + tls + dns;
    f.judged = n() - f.not_checkable;
    f.needs = SOURCE;
    if (!notes.empty())
      f.needs += " (not judged: " + joined(notes, "; ") + "; check them in a browser)";
    return f;
  }

  // The previous crawl as a person names it: by its start, in the zone
  // the outputs write times in, named.
  std::string previous_when() const {
    // With no known start the sentence simply reads "in the previous crawl".
    if (in_.before.started_at <= 0) return "";
    return " of " + format_local(in_.before.started_at, "%b %-d, %Y, %-I:%M %p %Z");
  }

  Final server_errors() const {
    Final f;
    std::int64_t once = 0;
    for (const Row& r : rows_) {
      if (r.hops || !in(r.status, 500, 600)) continue;
      // The first of the pair is the target's own earlier status; redirects() uses the second, the
      // status at the end of the chain.
      const std::int64_t was = before(r.url).first;
      // The two errors need not be equal: 503 now and 500 before is a finding, while 503 now and
      // 404 before counts as seen once.
      if (in(was, 500, 600)) {
        f.findings.push_back({r.url, "answers " + num(r.status) + ", and answered " + num(was) +
                                         " in the previous crawl" + previous_when() + on(r.url)});
      } else {
        ++once;
      }
    }
    f.not_checkable = once;
    f.judged = n() - once;
    f.needs = SOURCE_PREVIOUS;
    if (once)
      f.needs += " (not judged yet: " + num(once) +
                 " answered a server error in this crawl only, which can be temporary; the next "
                 "crawl with links to other sites decides)";
    return f;
  }

  // RE-001 and RE-003: the first rule that matches a redirected target.
  std::pair<Final, Final> redirects(const Outage& o) const {
    Final good, bad;
    // Counts the not judged targets by reason; the reasons become the note and their sum the not
    // checkable number.
    std::map<std::string, std::int64_t> nc;
    for (const Row& r : rows_) {
      if (!r.hops) continue;
      const std::string head = "redirects (" + num(r.status) + ")";
      const std::string to = head + " to " + r.final_url;
      auto finding = [&](std::string evidence) {
        bad.findings.push_back({r.url, evidence + on(r.url)});
      };
      // Must come before the general error test, where the loop marker would be classed as "other"
      // and end up not judged.
      if (r.error == LOOP) {
        finding(head + " in a loop: after " + num(r.hops) + " hop" + (r.hops > 1 ? "s" : "") +
                " it comes back to " + cut(r.final_url, kRedirectCut));
      } else if (!r.error.empty()) {
        const std::string kind = failure(r.error);
        if (kind == "dns" && !o.mass) {
          finding(head + " to " + cut(r.final_url, kRedirectCut) +
                  ", whose domain does not resolve (DNS lookup failed on this computer: " +
                  cut(r.error, kRedirectCut) + ")");
        } else if (kind == "tls") {
          ++nc["redirected to a site whose secure connection failed (a certificate error)"];
        } else if (kind == "dns") {
          ++nc
              ["redirected to a site whose DNS lookup failed while most linked sites failed "
               "theirs on this computer (its network, a VPN or a DNS filter)"];
        } else {
          ++nc
              ["redirected to a site that timed out or refused the connection, which can be bot "
               "protection"];
        }
      } else if (in(r.final_status, 300, 400)) {
        // A chain of 10 hops that still redirects is a finding; one stopped after 5 is not judged,
        // since its end was never reached.
        if (r.hops >= HOPS) {
          finding(head + " and is still redirecting after " + num(r.hops) + " hops, at " +
                  cut(r.final_url, kRedirectCut) + ": more hops than Googlebot follows (10)");
        } else {
          ++nc["still redirecting after the " + num(r.hops) + " hops an older crawl followed"];
        }
      } else if (r.final_status == 404 || r.final_status == 410) {
        finding(to + ", which answers " + num(r.final_status));
      } else if (in(r.final_status, 400, 500)) {
        ++nc["redirected to a page that answers " + num(r.final_status) +
             ", which can be a block of crawlers"];
      } else if (in(r.final_status, 500, 600)) {
        const std::int64_t was = before(r.url).second;
        // Both conditions are needed. Without an earlier crawl its start is 0 and the time test
        // alone would pass, but the earlier status is then 0 and fails the first.
        if (in(was, 500, 600) && in_.started_at - in_.before.started_at >= kDay) {
          finding(to + ", which answers " + num(r.final_status) + ", and answered " + num(was) +
                  " in a crawl at least a day earlier (" + in_.before.name + ")");
        } else {
          ++nc["redirected to a page that answered a server error once, which can be temporary"];
        }
      } else {
        good.findings.push_back(
            {r.url, to + (r.hops > 1 ? " in " + num(r.hops) + " hops" : "") + on(r.url)});
      }
    }
    // A good redirect is counted over all asked targets with none left open; the uncertain ones
    // lower the judged number of the bad redirects alone.
    good.judged = n();
    good.needs = SOURCE;
    std::int64_t left = 0;
    std::vector<std::string> parts;
    for (const auto& [why, count] : nc) {
      left += count;
      parts.push_back(num(count) + " " + why);
    }
    bad.not_checkable = left;
    bad.judged = n() - left;
    bad.needs = SOURCE_DAY;
    if (left) bad.needs += " (not judged: " + joined(parts, "; ") + "; check them in a browser)";
    return {good, bad};
  }

 private:
  const Input& in_;
  std::vector<Row> rows_;
};

// Targets the crawl did not ask count as not checked by every check.
Final with_unasked(Final f, std::int64_t unasked) {
  // The judged number stays as it is, because the unasked targets were never part of it.
  if (!unasked) return f;
  f.not_checkable += unasked;
  f.needs += " (not asked: " + num(unasked) +
             " whose host resolves to an address inside a private network, while the crawled "
             "site is not on one)";
  return f;
}

}  // namespace

Results judge(const Input& in) {
  // Unasked targets are split off first, so they add neither to the judged numbers nor to the
  // hosts the outage is measured against.
  std::vector<Row> asked;
  std::int64_t unasked = 0;
  for (const Row& r : in.rows) {
    if (not_asked(r))
      ++unasked;
    else
      asked.push_back(r);
  }
  // The outage must be worked out before the next line moves the rows away. Both redirects() and
  // dead_domains() take this one result, so they agree on whether failed lookups count.
  const Outage o = outage(asked);
  const Judge j(in, std::move(asked));
  auto [good, bad] = j.redirects(o);
  Results out;
  store(out, "IN-033B", with_unasked(j.broken(), unasked));
  store(out, "IN-034B", with_unasked(j.dead_domains(o), unasked));
  store(out, "IN-035B", with_unasked(j.server_errors(), unasked));
  store(out, "RE-001", with_unasked(std::move(good), unasked));
  store(out, "RE-003", with_unasked(std::move(bad), unasked));
  return out;
}

}  // namespace zelto::checks::external_group

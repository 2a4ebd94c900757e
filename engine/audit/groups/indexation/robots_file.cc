// The stored robots.txt: whether it could be read, its lines, a Crawl-delay
// for every agent, and the URLs it kept out of the crawl.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/byte_units.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "core/text.h"
#include "crawl/robots/reader.h"
#include "crawl/robots/robots.h"
#include "frame.h"
#include "robots_file.h"
#include "tables.h"
#include "tokens.h"

namespace zelto::checks::indexation {

namespace {

bool all_digits(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The site's robots.txt address: scheme, "//" and host of the start URL.
std::string robots_address(const std::string& start) {
  if (start.empty()) return "";
  std::string s = start;
  while (!s.empty() && s.back() == '/') s.pop_back();
  std::vector<std::string> pieces;
  std::size_t i = 0;
  for (int k = 0; k < 3; ++k) {
    auto slash = s.find('/', i);
    if (slash == std::string::npos) break;
    pieces.push_back(s.substr(i, slash - i));
    i = slash + 1;
  }
  pieces.push_back(s.substr(i));
  std::string out;
  for (std::size_t k = 0; k < pieces.size() && k < 3; ++k) out += (k ? "/" : "") + pieces[k];
  return out + "/robots.txt";
}

}  // namespace

Final unreachable(const std::optional<std::string>& status, const std::string& txt,
                  const std::string& where, const std::string& cut) {
  if (!status) return Final{{}, 0, 1, "robots.txt status (not kept by this crawl)"};
  const std::string& s = *status;
  bool digits = all_digits(s);
  long long value = digits && s.size() < 10 ? std::stoll(s) : 0;
  bool down = s.starts_with("failed") || (digits && (value >= 500 || value == 429));
  std::size_t size = digits && value >= 200 && value < 300 ? txt.size() : 0;
  // A file the crawl read only the head of: its announced size, or past 500 KiB.
  if (size && !cut.empty())
    size = std::max<std::size_t>(std::strtoull(cut.c_str(), nullptr, 10), 500 * KiB + 1);
  Final f{{}, 1, 0, "robots.txt status"};
  if (down) {
    f.findings.push_back({where, "robots.txt " + (digits ? "answered " + s : s), {}});
  } else if (size > 500 * KiB) {
    const bool unknown = !cut.empty() && std::strtoull(cut.c_str(), nullptr, 10) == 0;
    f.findings.push_back({where,
                          "robots.txt is " +
                              (unknown ? std::string("more than 512,000")
                                       : format_thousands(static_cast<std::int64_t>(size))) +
                              " bytes: Google reads the first 500 KiB and ignores the rest",
                          {}});
  }
  return f;
}

namespace {

// The lint of robots.txt lines: lines that are not field:value (a rule with
// its colon left out named as such), rules before any user-agent line or
// with a path that starts neither with / nor *, and fields no crawler reads.
class LineLint : public robots::LineHandler {
 public:
  std::vector<std::string> problems;

  void user_agent(int, std::string_view) override { agent_seen_ = true; }
  void allow(int line, std::string_view value) override { rule(line, "allow", value); }
  void disallow(int line, std::string_view value) override { rule(line, "disallow", value); }
  void sitemap(int, std::string_view) override {}
  void other(int line, std::string_view field, std::string_view, std::string_view raw) override {
    if (field.empty()) {
      if (auto c = robots::colonless(raw)) {
        problems.push_back(at(line) + " has no colon after " + c->field + ": " +
                           cut(std::string(raw), 60) +
                           " (Google reads it as a rule; RFC 9309 readers, this crawl's among "
                           "them, skip the line)");
        return;
      }
      problems.push_back(at(line) + " is not field:value: " + cut(std::string(raw), 60));
    } else if (std::find(ROBOTS_FIELDS.begin(), ROBOTS_FIELDS.end(), field) ==
               ROBOTS_FIELDS.end()) {
      problems.push_back(at(line) + ": unknown field " + std::string(field));
    }
  }

 private:
  static std::string at(int line) { return "line " + std::to_string(line); }
  void rule(int line, const char* field, std::string_view value) {
    if (!agent_seen_) {
      problems.push_back(at(line) + ": " + field + " before any user-agent");
    } else if (!value.empty() && value[0] != '/' && value[0] != '*') {
      problems.push_back(at(line) +
                         ": path does not start with / or *: " + cut(std::string(value), 60));
    }
  }
  bool agent_seen_ = false;
};

// The Crawl-delay of the group that names "*": a group is a run of
// user-agent lines and the lines after it, until the next user-agent line.
class StarDelay : public robots::LineHandler {
 public:
  std::string delay;

  void user_agent(int, std::string_view value) override {
    if (closed_) agents_.clear();
    agents_.emplace_back(value);
    closed_ = false;
  }
  void allow(int, std::string_view) override { closed_ = true; }
  void disallow(int, std::string_view) override { closed_ = true; }
  void sitemap(int, std::string_view) override { closed_ = true; }
  void other(int, std::string_view field, std::string_view value, std::string_view) override {
    if (field.empty()) return;
    if (field == "crawl-delay" && std::find(agents_.begin(), agents_.end(), "*") != agents_.end()) {
      delay = std::string(value);
    }
    closed_ = true;
  }

 private:
  std::vector<std::string> agents_;
  bool closed_ = false;
};

}  // namespace

std::vector<std::string> robots_lines(const std::string& txt) {
  LineLint lint;
  robots::read_lines(txt, lint);
  return lint.problems;
}

std::string crawl_delay_for_all(const std::string& txt) {
  StarDelay star;
  robots::read_lines(txt, star);
  return star.delay;
}

namespace {

// A page the crawl left out because the draft robots.txt it obeyed
// disallows it: what the draft says, then what the live file says.
std::optional<std::string> why_draft(const Run& r, const std::string& u) {
  Crawl& c = r->c;
  std::string draft = c.setting("robots_draft");
  if (draft.empty() || !r->robots_applies(u)) return std::nullopt;
  try {
    if (robots::Robots(draft).allowed(u, r->me)) return std::nullopt;
  } catch (const Error&) {
    return std::nullopt;
  }
  return "disallowed by the draft robots.txt this crawl obeyed for " + r->me +
         " (not crawled); the live robots.txt " +
         (c.disallowed(u) ? "disallows it for Googlebot too"
                          : "allows it for Googlebot: publishing the draft would block it");
}

std::string why_dis(const Run& r, const std::string& u) {
  Crawl& c = r->c;
  if (auto draft = why_draft(r, u)) return *draft;
  if (c.robots().disallow_all) {
    std::string s = c.setting("robots_status");
    return "disallowed: robots.txt could not be fetched (" + s +
           "), and an unreachable robots.txt disallows everything (" +
           (s == "429" ? "Google counts a 429 as a server error and stops crawling"
                       : "RFC 9309 2.3.1.4; Google stops crawling") +
           ")";
  }
  std::string ru = c.setting("robots_url");
  if (r->robots_applies(u)) {
    return "disallowed by robots.txt for " + r->me + " (not crawled); for Googlebot it is " +
           (c.disallowed(u) ? "disallowed too" : "allowed: its own group lets it in");
  }
  std::string start = c.start();
  std::string host;
  auto second = start.find('/', start.find('/') + 1);
  if (second != std::string::npos) {
    auto third = start.find('/', second + 1);
    host = start.substr(second + 1,
                        third == std::string::npos ? std::string::npos : third - second - 1);
  }
  if (!ru.empty() && origin(ru) == origin(u) && path_of(ru) == "/robots.txt") {
    return "not crawled: the robots.txt of " + host + " redirects to " + ru +
           ", this host's own robots.txt, which disallows it for " + r->me;
  }
  // Another origin (host, port or scheme) obeys its own robots.txt, which
  // the crawl read but does not keep: it disallowed the address, or did
  // not answer, and a robots.txt that does not answer allows nothing.
  return "not crawled: the robots.txt of " + split(u).netloc + ", which applies to it, " +
         "disallows it for " + r->me + " or did not answer (a robots.txt that does not answer " +
         "allows nothing)";
}

// One pass over the ledger, holding none of its URLs: the robots.txt
// skips are the findings, and the ledger's failed URLs are kept for the
// checks of broken URLs after.
Final disallowed_urls(const Run& r) {
  Crawl& c = r->c;
  // The crawled pages robots.txt disallows, in code-point order as the
  // responses are: found crawled when their ledger state says fetched.
  std::vector<std::string> disallowed;
  for (const auto& [u, rec] : r->resp) {
    if (!c.internal(u) || !r->robots_applies(u) || c.robots().disallow_all || !c.disallowed(u)) {
      continue;
    }
    disallowed.push_back(u);
  }
  std::vector<bool> fetched(disallowed.size(), false);
  Final f{{}, 0, 0, "robots.txt"};
  UrlStates failed(r->resp.table());
  c.each_url_state([&](std::string_view u, std::string_view state, std::string_view reason) {
    ++f.judged;
    const UrlState s{std::string(state), std::string(reason)};
    if (s.robots_skipped()) f.findings.push_back({std::string(u), why_dis(r, std::string(u)), {}});
    if (s.state == "failed") failed.add(u, s.state, s.reason);
    auto it = std::lower_bound(disallowed.begin(), disallowed.end(), u);
    if (it != disallowed.end() && *it == u && s.state == "fetched")
      fetched[static_cast<std::size_t>(it - disallowed.begin())] = true;
  });
  failed.seal();
  r->failed_states = std::move(failed);
  for (std::size_t k = 0; k < disallowed.size(); ++k) {
    if (!fetched[k]) continue;
    f.findings.push_back({disallowed[k],
                          "crawled (" + r->me + " may), but robots.txt disallows it for Googlebot",
                          {}});
  }
  return f;
}

}  // namespace

void robots_file_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  std::optional<std::string> status;
  if (!c.setting("robots_status").empty()) status = c.setting("robots_status");
  std::string txt = robots::strip_bom(c.setting("robots_txt"));
  std::string where = robots_address(c.start());
  store(R, "RO-001", unreachable(status, txt, where, c.setting("robots_cut")));
  bool judged =
      status && all_digits(*status) && *status == "200" && !txt.starts_with("unavailable");
  if (!judged) {
    store(R, "IN-108", Final{{}, 0, 1, "robots.txt (none fetched)"});
    store(R, "TE-036", Final{{}, 0, 1, "robots.txt (none fetched)"});
  } else {
    Final syntax{{}, 1, 0, "robots.txt"};
    auto problems = robots_lines(txt);
    if (!problems.empty()) {
      std::string shown;
      for (std::size_t i = 0; i < problems.size() && i < 4; ++i) {
        shown += (i ? "; " : "") + problems[i];
      }
      syntax.findings.push_back({where, shown, {}});
    }
    store(R, "IN-108", syntax);
    Final delay{{}, 1, 0, "robots.txt"};
    std::string d = crawl_delay_for_all(txt);
    if (!d.empty())
      delay.findings.push_back({where, "Crawl-delay: " + d + " in the User-agent: * group", {}});
    store(R, "TE-036", delay);
  }
  store(R, "IN-040", disallowed_urls(r));
}

}  // namespace zelto::checks::indexation

// The first stage of a log analysis: the crawl's facts, the log's records
// of the site filtered and counted, and the verdict on every (address,
// operator) pair of the kept bots.
#include <arpa/inet.h>
#include <xxhash.h>

#include <cstdio>
#include <unordered_set>

#include "analysis.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "core/regex.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "sources/logformats/logformats.h"
#include "sources/ranges/ranges.h"

namespace zelto::logs {
namespace {

// How many records are read between two asks whether to stop.
constexpr std::int64_t STOP_EVERY = 4096;

// Ends without a full stop, because unread_sentence adds either kCommonOnly or a full stop right
// after it.
constexpr std::string_view kNoFormat =
    "No line of this file is in a log format Zelto reads (Apache or Nginx combined, W3C "
    "extended for IIS or CloudFront, an Amazon load balancer's, JSON or CSV with the address, "
    "time, URL, status and user agent)";
// Opens with a colon since it is only ever appended to kNoFormat, when the reader counted lines of
// the common format.
constexpr std::string_view kCommonOnly =
    ": its lines are in the common format, which has no user agent, so no bot can be told; ask "
    "for the combined format";

// Why a log gave no record: its lines in no format, or too long to read (a
// file of one 5 GiB line is no log of one request a line).
std::string unread_sentence(const logformats::Stats& stats) {
  // Each note brings its own leading space, so the joined text can follow a finished sentence
  // directly and adds nothing when there are no notes.
  std::string skipped;
  for (const std::string& note : stats.notes) skipped += " " + note;
  const std::string limit = std::to_string(logformats::kMaxLine >> 20) + " MiB";
  // The test for more than zero matters for an empty file: there 0 too long equals 0 lines, and
  // the message would blame line length in a file that has no lines.
  if (stats.too_long > 0 && stats.too_long == stats.lines)
    return (stats.lines == 1
                ? "The file's one line is"
                : "Every one of the file's " + format_thousands(stats.lines) + " lines is") +
           " longer than " + limit +
           ", too long to read as a log line (a server log holds one request a line); check "
           "that this is the server's access log." +
           skipped;
  const std::string cut = stats.too_long == 0 ? ""
                          : stats.too_long == 1
                              ? " One line was longer than " + limit + ", too long to read."
                              : " " + format_thousands(stats.too_long) +
                                    " lines were longer than " + limit + ", too long to read.";
  return std::string(kNoFormat) +
         (stats.count("common") ? std::string(kCommonOnly) : std::string()) + "." + cut + skipped;
}

// Fills r.start, r.crawl_status, r.html200 and r.inl, which the later stages take as the crawl's
// side of every comparison. The start address comes first because a crawl without one is refused
// before the larger tables are read.
void read_crawl(const std::filesystem::path& run, Reading& r) {
  auto path = run / "crawl.sqlite";
  if (!std::filesystem::is_regular_file(path))
    throw Error("The crawl " + run.string() +
                " has no crawl database (crawl.sqlite); pick a finished crawl for the log.");
  sql::Db db(path, {.read_only = true, .create = false});
  for (const auto& row : db.query("SELECT key, value FROM settings WHERE key = 'start'"))
    r.start = row[1].as_text();
  if (r.start.empty())
    throw Error("The crawl " + run.string() +
                " holds no start address, so the log's host cannot be told; pick another crawl.");
  db.each("SELECT url, status, content_type FROM responses", {}, [&](const sql::Row& row) {
    auto url = row[0].as_text();
    // A NULL status is stored as 0, so the URL is still known to the crawl but can't pass for an
    // answered page.
    auto status = row[1].maybe_int().value_or(0);
    r.crawl_status.emplace(url, status);
    // A prefix test, so "text/html; charset=utf-8" counts as HTML too; a NULL content type becomes
    // "" and does not.
    if (status == 200 && row[2].maybe_text().value_or("").starts_with("text/html"))
      r.html200.push_back(url);
    return true;
  });
  // Counts the rows of links per destination, whatever page they come from; never_visited in the
  // record stage ranks pages by this number.
  db.each("SELECT dst, count(*) FROM links GROUP BY dst", {}, [&](const sql::Row& row) {
    r.inl[row[0].as_text()] = row[1].as_int();
    return true;
  });
}

std::string strip_www(std::string host) {
  if (host.starts_with("www.")) host.erase(0, 4);
  return host;
}

void site_of(Reading& r) {
  static const Regex base("^https?://[^/]+");
  auto m = base.search(r.start);
  if (!m || m->start() != 0)
    throw Error("The crawl's start address " + r.start +
                " is not an http or https address, so the log's host cannot be told.");
  r.base = m->group();
  // The pattern has matched, so "://" is certainly there and the 3 skips exactly its length.
  auto host = r.base.substr(r.base.find("://") + 3);
  r.site_host = strip_www(ascii_lower(host.substr(0, host.find(':'))));
}

std::string host_of_record(const std::string& host) {
  return strip_www(ascii_lower(host.substr(0, host.find(':'))));
}

// 128 bits of the record's (ip, time, request, status, agent).
struct Key {
  // Only the hash is kept, not the fields, so remembering a record costs 16 bytes however long its
  // request or agent is. Two records with equal hashes are taken as the same one.
  XXH128_hash_t h;
  bool operator==(const Key& o) const { return XXH128_isEqual(h, o.h); }
};
struct KeyHash {
  // The low half of the hash is already well mixed, so it serves as the bucket hash without more
  // work.
  std::size_t operator()(const Key& k) const { return k.h.low64; }
};

// Every field that goes into the hash decides what counts as an exact repeat: leaving one out
// would merge distinct requests, and adding one would split repeats that are now counted once.
Key repeat_key(const logformats::Record& rec) {
  XXH3_state_t* state = XXH3_createState();
  XXH3_128bits_reset(state);
  auto add = [&](std::string_view s) {
    // The length goes in before the text so that neighbouring fields can't run together: without
    // it "ab" then "c" would hash like "a" then "bc".
    std::uint64_t n = s.size();
    XXH3_128bits_update(state, &n, sizeof n);
    XXH3_128bits_update(state, s.data(), s.size());
  };
  add(rec.ip);
  // A record without a time hashes as -1, so two such records repeat each other when their other
  // fields agree.
  double t = rec.time.value_or(-1);
  XXH3_128bits_update(state, &t, sizeof t);
  add(rec.request);
  XXH3_128bits_update(state, &rec.status, sizeof rec.status);
  add(rec.ua);
  Key k{XXH3_128bits_digest(state)};
  XXH3_freeState(state);
  return k;
}

bool is_address(const std::string& ip) {
  unsigned char buf[16];
  return inet_pton(AF_INET, ip.c_str(), buf) == 1 || inet_pton(AF_INET6, ip.c_str(), buf) == 1;
}

// With no stop function set this does nothing. Otherwise the throw unwinds the whole stage, so no
// partly filled Reading reaches the caller.
void stop_if_asked(const AnalysisOptions& options) {
  if (options.stop && options.stop())
    throw Stopped("The server log was not read to its end: it was asked to stop.");
}

// The order of the tests decides the figures: other hosts go first and are never tested as
// repeats, repeats go next and touch neither the window nor the groups, and only then is the agent
// named.
void read_records(const std::filesystem::path& log, Reading& r, const AnalysisOptions& options) {
  logformats::Stats stats;
  logformats::Records records(log, stats);
  std::unordered_set<Key, KeyHash> seen;
  Classifier classify_ua;
  logformats::Record rec;
  std::int64_t read = 0;
  while (records.next(rec)) {
    // A stop is asked after each few thousand records: a log of millions
    // of lines takes seconds, and a stopped crawl waits on none of them.
    if (++read % STOP_EVERY == 0) stop_if_asked(options);
    // A record whose log line gives no host is taken as the site's own, as many formats don't
    // carry one.
    if (!rec.host.empty() && host_of_record(rec.host) != r.site_host) {
      ++r.other["other hosts"];
      continue;
    }
    // insert reports whether the key was new, so one lookup both tests for a repeat and remembers
    // the record.
    if (!seen.insert(repeat_key(rec)).second) {
      ++r.dup;
      continue;
    }
    // Widened before the agent is looked at, so the window spans the site's whole traffic,
    // browsers included, and not just the kept bots' visits.
    if (rec.time) {
      if (!r.first || *rec.time < *r.first) r.first = rec.time;
      if (!r.last || *rec.time > *r.last) r.last = rec.time;
    }
    const auto& bot = classify_ua(rec.ua);
    if (!bot || !kept(bot->name)) {
      std::string group = bot ? "other bots" : "browsers";
      ++r.other[group];
      // Makes keys such as "browsers 429" beside the plain "browsers" total, which already
      // includes the request. others() in the record stage looks these keys up by the same
      // spelling.
      if (rec.status == 429 || rec.status == 403)
        ++r.other[group + " " + std::to_string(rec.status)];
      continue;
    }
    // A kept bot's request without a usable address or time proves nothing.
    if (!is_address(rec.ip) || !rec.time) continue;
    r.rows.push_back({rec.ip, *rec.time, rec.path, rec.status, bot->name, bot->operator_});
  }
  // The reader fills stats while records are drawn from it, so the totals are copied only after
  // the loop has ended.
  r.lines = stats.lines;
  r.bad = stats.bad;
  // Also true for an empty file, where both counts are 0.
  if (stats.lines - stats.bad == 0) throw Error(unread_sentence(stats));
  r.formats = logformats::said(stats);
  r.files = stats.files;
  r.notes = stats.notes;
}

// The networks of every operator's lists. A list that cannot be read (no
// copy on this computer, or one that does not parse) is kept in r.unread
// and left out: its operator's requests are proved by the other lists.
std::map<std::string, std::vector<ranges::Network>> operator_networks(Reading& r) {
  std::map<std::string, std::vector<ranges::Network>> nets;
  for (const auto& [op, lists] : LISTS) {
    for (const auto& list : lists) {
      // The try is inside the inner loop so that one failing list costs only itself; the
      // operator's other lists are still loaded.
      try {
        for (auto& n : ranges::nets(list)) nets[op].push_back(std::move(n));
      } catch (const Error& e) {
        // The overload with an error code doesn't throw from inside the handler; when the check
        // itself fails it returns false and the list is recorded as missing.
        std::error_code ec;
        const bool missing = !std::filesystem::exists(ranges::path_of(list).first, ec);
        r.unread.push_back({list, op, missing, e.what()});
      }
    }
  }
  return nets;
}

// Works on distinct (address, operator) pairs, not on rows: a thousand requests from one address
// for one operator need one verdict. The published lists are tried first, and DNS is asked only
// about what they leave unproved.
void verify(Reading& r, const AnalysisOptions& options) {
  auto nets = operator_networks(r);
  // The last chance to stop: once the lookups start, rdns is given nothing to ask.
  stop_if_asked(options);
  // options.say is called without a test here and below, so the caller must have set it; calling
  // an empty std::function throws.
  if (!r.unread.empty()) options.say(unread_note(r.unread));
  for (const auto& row : r.rows) r.verdict.emplace(std::pair(row.ip, row.operator_name), false);
  std::int64_t on_list = 0;
  std::map<std::string, std::vector<std::string>> unproved;  // address -> operators to ask
  for (auto& [pair, ok] : r.verdict) {
    // An operator without any loaded network gets an empty vector here, so its pairs stay false.
    for (const auto& n : nets[pair.second])
      if (n.holds(pair.first)) ok = true;
    if (ok)
      ++on_list;
    else if (options.use_dns && DOMAINS.contains(pair.second))
      unproved[pair.first].push_back(pair.second);
  }
  std::string line = "checking " + format_thousands(static_cast<std::int64_t>(r.verdict.size())) +
                     " addresses: " + format_thousands(on_list) +
                     " on their company's published list";
  line += options.use_dns ? ", " + format_thousands(static_cast<std::int64_t>(unproved.size())) +
                                " asked of DNS (reverse DNS is on)"
                          : ", no DNS asked (reverse DNS is off)";
  options.say(line);
  if (unproved.empty()) return;
  // One lookup per address, in text order.
  std::vector<DnsAsk> asks;
  // The operators are moved out, so unproved must not be read after this loop.
  for (auto& [address, ops] : unproved) asks.push_back({address, std::move(ops)});
  // Answers come back in the order of asks, which is what lets the loop below match them by index.
  auto answers = rdns(asks, options.dns);
  for (std::size_t i = 0; i < asks.size(); ++i)
    for (const auto& op : asks[i].operators)
      r.verdict[{asks[i].address, op}] = by_dns(answers[i], op);
}

}  // namespace

// Groups only neighbouring entries, so the lists of one operator must stand together;
// operator_networks ensures that by walking operator by operator. Lists x and y of A, z of B and w
// of C give "A (x, y), B (z) and C (w)".
std::string unread_note(const std::vector<UnreadList>& unread) {
  if (unread.empty()) return "";
  std::vector<std::pair<std::string, std::vector<std::string>>> by_operator;
  bool any_missing = false, any_bad = false;
  for (const auto& u : unread) {
    if (by_operator.empty() || by_operator.back().first != u.operator_name)
      by_operator.push_back({u.operator_name, {}});
    by_operator.back().second.push_back(u.list);
    (u.missing ? any_missing : any_bad) = true;
  }
  std::string named;
  for (std::size_t i = 0; i < by_operator.size(); ++i) {
    const auto& [op, lists] = by_operator[i];
    std::string joined;
    for (const auto& l : lists) joined += (joined.empty() ? "" : ", ") + l;
    named += (i == 0                        ? ""
              : i + 1 == by_operator.size() ? " and "
                                            : ", ") +
             op + " (" + joined + ")";
  }
  const char* state = any_missing && any_bad ? "are missing or unreadable on this computer"
                      : any_missing          ? "are not on this computer"
                                             : "cannot be read";
  return "The address lists of " + named + " " + state +
         ", so their bots are not verified by those lists: a request only they would prove "
         "counts as unverified. Update the lists in Technical, Logs (or run `bridge ranges "
         "update`), then read the log again.";
}

// Each step feeds the next: read_crawl gives the start address, site_of the host that read_records
// filters by, and read_records the rows that verify judges.
Reading read_log(const std::filesystem::path& run, const std::filesystem::path& log,
                 const AnalysisOptions& options) {
  Reading r;
  // Taken before any work, because build_record measures the run's seconds from it.
  r.t0 = now();
  read_crawl(run, r);
  site_of(r);
  read_records(log, r, options);
  stop_if_asked(options);
  std::string line = "read " + format_thousands(r.lines) + " lines of " + r.formats + " (" +
                     format_thousands(r.bad) + " not read, " + format_thousands(r.dup) +
                     " exact repeats counted once";
  if (auto h = r.other["other hosts"])
    line += ", " + format_thousands(h) + " of other hosts left out";
  line += "), " + format_thousands(static_cast<std::int64_t>(r.rows.size())) +
          " requests naming the " + std::to_string(keep().size()) + " bots";
  options.say(line);
  for (const std::string& note : r.notes) options.say(note);
  verify(r, options);
  return r;
}

}  // namespace zelto::logs

// Access problems: a site that never answered, asked for fewer requests
// (429, 503), refused them (403), or kept URLs out through its robots.txt.
#include <algorithm>

#include "core/http_head.h"
#include "core/json_parse.h"
#include "core/numbers.h"
#include "core/url_split.h"
#include "diagnose.h"
#include "facts.h"

namespace zelto::diagnose {

namespace {

// Stands in for a setting name in own_site(), whose advice concerns the person's own server and
// not a stored crawl setting.
constexpr char kOwnSite[] = "own site";
constexpr char kAllowlist[] = "allowlist header";
// Share of the fetched URLs from which 403 answers count as a problem in forbidden(): with 50
// fetched the bound is 10, so 9 refusals go unreported as long as some HTML page was read.
constexpr double kForbiddenShare = 0.2;
// Works with kRobotsShare in robots(), where the larger bound wins: 60 known URLs give max(10, 6)
// = 10, 500 give max(10, 50) = 50. The floor keeps a handful of skipped URLs on a small site from
// being reported.
constexpr std::int64_t kRobotsFloor = 10;
constexpr double kRobotsShare = 0.1;

bool is_slow(std::int64_t code) {
  return std::find(std::begin(SLOW), std::end(SLOW), code) != std::end(SLOW);
}

// Signs, spaces and the empty text are refused, so status_number() only ever gets plain digits and
// std::stoll cannot fail on its input.
bool all_digits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A status written with more digits than a whole number holds still ends a
// run: it is simply no slow status.
std::int64_t status_number(const std::string& digits) {
  // For text made only of zeros find_first_not_of gives npos; the min turns that into the size, so
  // substr returns "" where npos would make it throw. "0429" becomes "429", "000" becomes "" and
  // then 0.
  std::string trimmed = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  // Nine digits always fit the result type, so std::stoll cannot overflow. The -1 matches no entry
  // of SLOW, which is how such a status ends a run.
  if (trimmed.size() > 9) return -1;
  return trimmed.empty() ? 0 : std::stoll(trimmed);
}

// The numeric reasons of fetched events, oldest first, as input for runs(). A null or non-numeric
// reason is left out entirely: it neither breaks a run nor counts as a position, so 429,
// "timeout", 429 is a run of two.
std::vector<std::int64_t> answers_in_order(Facts& f) {
  std::vector<std::int64_t> seq;
  // Without the table the list is empty, runs() gives (0, 0) and rate_limited() drops the part of
  // its sentence about the longest run.
  if (!f.has("ledger_events")) return seq;
  f.db->each("SELECT reason FROM ledger_events WHERE state='fetched' ORDER BY ts", {},
             [&](const sql::Row& row) {
               if (row[0].is_null()) return true;
               std::string reason = row[0].as_text();
               if (all_digits(reason)) seq.push_back(status_number(reason));
               return true;
             });
  return seq;
}

// One entry of a problem's change list. A null `from` leaves the key out instead of writing null,
// so a reader of the answer must expect it to be missing.
Json change(const char* setting, Json from, Json to, const char* why) {
  Json c = Json::object();
  c["setting"] = setting;
  if (!from.is_null()) c["from"] = std::move(from);
  c["to"] = std::move(to);
  c["why"] = why;
  return c;
}

Json own_site(const char* why) {
  Json c = Json::object();
  c["setting"] = kOwnSite;
  c["to"] = kAllowlist;
  c["why"] = why;
  return c;
}

// Half the speed to one decimal, never under 0.5: 3.0 gives 1.5, while 0.8 gives 0.4 and is raised
// to 0.5.
double halved_rate(double rps) {
  double to = round_half_even(rps * 0.5, 1);
  return to > 0.5 ? to : 0.5;
}

// The host and port of an address ("127.0.0.1:9"), without user
// information; the address itself when it cannot be split.
std::string address_of(const std::string& url) {
  try {
    std::string netloc = url_split(url).netloc;
    // The last @ is taken, so an @ inside the user information does not leak part of it into the
    // result: "user:p@ss@host:81" gives "host:81".
    std::size_t at = netloc.rfind('@');
    return at == std::string::npos ? netloc : netloc.substr(at + 1);
  } catch (const Error&) {
    return url;
  }
}

// Why nothing came back, from the crawl's access record, else the failed
// robots.txt request; empty when the site did answer something.
std::string silence(const Facts& f) {
  // Only an access record with the code "unreachable" settles the matter here; a missing,
  // unparsable or different record falls through to the robots.txt status.
  if (auto access = f.setting("access")) {
    Json record = try_parse_json(*access);
    if (record.is_object() && record.value("code", std::string()) == "unreachable") {
      return record.value("evidence", std::string("no response"));
    }
  }
  std::string robots = f.setting_or_empty("robots_status");
  // An absent status reads as "" and fails this test too, so without any sign of failure
  // no_answer() stays quiet.
  if (!robots.starts_with("failed")) return "";
  // robots.txt answered, cut short or too slow: the site is up.
  if (f.setting_or_empty("robots_txt").find(http::SITE_ANSWERED) != std::string::npos) return "";
  return "robots.txt: " + robots;
}

// Not one answer stored, not even robots.txt's: the address is wrong or
// nothing runs there, and no crawl setting changes that.
void no_answer(Facts& f) {
  auto start = f.setting("start");
  // One row in responses is enough to end this test, even one with a null status, because
  // read_counts() files that under the nullopt key and the map is no longer empty.
  if (!start || !f.status.empty()) return;
  std::string why = silence(f);
  if (why.empty()) return;
  const std::string address = address_of(*start);
  Json evidence = Json::object();
  evidence["address"] = address;
  evidence["no_response"] = why;
  Json changes = Json::array();
  changes.push_back(change("start URL", *start, "an address that answers",
                           "open it in a browser on this computer: when nothing answers there "
                           "either, the site is down or the host or port is mistyped"));
  f.add("no_answer",
        "Nothing answered at " + address + ": not one request got a response (" + why + ")",
        evidence, changes, "New crawl › Start URL");
}

void rate_limited(Facts& f) {
  // This count comes from the responses table, the run below from ledger_events, so the two
  // numbers need not agree and the run can be 0 while this is not.
  const std::int64_t slow = f.status_count(429) + f.status_count(503);
  if (slow == 0) return;
  auto [run_len, after] = runs(answers_in_order(f));
  std::string stop = f.setting_or_empty("stopped");
  std::string what = "The site answered " + format_thousands(slow) +
                     " requests with 429 or 503 (too many requests, or busy)";
  if (run_len != 0) {
    what += "; the longest run was " + format_thousands(run_len) + " in a row, after " +
            format_thousands(after) + " answers";
  }
  Json evidence = Json::object();
  evidence["429"] = f.status_count(429);
  evidence["503"] = f.status_count(503);
  evidence["longest_run"] = run_len;
  evidence["stopped"] = stop.empty() ? Json(nullptr) : Json(stop);
  Json changes = Json::array();
  changes.push_back(change("rps", f.rps, halved_rate(f.rps),
                           "half the speed; the crawler also halves it by itself after a 429, "
                           "but starts again at the setting"));
  changes.push_back(own_site(
      "on a site you run, its firewall can let Zelto's secret header through at full speed"));
  f.add("rate_limited", what, evidence, changes,
        "New crawl › Speed and rendering › Speed; Settings › Site access › Allowlist header");
}

void forbidden(Facts& f) {
  const std::int64_t f403 = f.status_count(403);
  if (f403 == 0) return;
  const double bound = kForbiddenShare * static_cast<double>(std::max<std::int64_t>(1, f.fetched));
  // Either condition is enough: when no HTML page came back with 200, a single 403 is reported
  // however small its share.
  if (!(static_cast<double>(f403) >= bound || f.html200 == 0)) return;
  std::string what = format_thousands(f403) + " of " + format_thousands(f.fetched) +
                     " requests got 403 Forbidden with the user agent " + f.agent;
  if (f.html200 == 0) what += ": no HTML page was read";
  std::string stopped = f.setting_or_empty("stopped");
  Json evidence = Json::object();
  evidence["403"] = f403;
  evidence["agent"] = f.agent;
  evidence["user_agent"] = setting_json(f.setting("user_agent"));
  evidence["stopped"] = stopped.empty() ? Json(nullptr) : Json(stopped);
  Json changes = Json::array();
  changes.push_back(
      change("agent", f.agent, "chrome",
             "a browser's user agent; many firewalls refuse unknown bots and let browsers in"));
  changes.push_back(
      own_site("on a site you run, the allowlist header lets ZeltoBot in without changing the "
               "user agent"));
  f.add("forbidden", what, evidence, changes,
        "New crawl › Speed and rendering › User agent; Settings › Site access");
}

// The code of the crawl's access record ("robots", "unreachable"...), or "".
std::string access_code(const Facts& f) {
  auto access = f.setting("access");
  if (!access) return "";
  Json record = try_parse_json(*access);
  return record.is_object() ? record.value("code", std::string()) : "";
}

void robots(Facts& f) {
  // robots.txt shut the crawler out before it stored a URL: the crawl's
  // access record says so, where no skipped URL does.
  const bool refused = access_code(f) == "robots";
  std::int64_t rob = 0;
  for (const auto& [key, count] : f.states) {
    if (key.first == "skipped" && key.second == "robots") rob += count;
  }
  auto start = f.setting("start");
  // A missing start URL is bound as null. In SQL `url=NULL` is never true, so start_blocked is
  // then false without a separate check.
  sql::Value start_param = start ? sql::Value(*start) : sql::Value(nullptr);
  const bool start_blocked =
      f.db->query_one("SELECT 1 FROM urls WHERE url=? AND state='skipped' AND reason='robots'",
                      {start_param})
          .has_value();
  // A blocked start URL is itself a row skipped for robots, so start_blocked implies rob is at
  // least 1 and this early return cannot hide it.
  if (rob == 0 && !refused) return;
  const double bound =
      std::max(static_cast<double>(kRobotsFloor), static_cast<double>(f.total) * kRobotsShare);
  // A refusal or a blocked start URL is reported whatever the count; otherwise the number of
  // disallowed URLs must reach the bound.
  if (!(refused || start_blocked || static_cast<double>(rob) >= bound)) return;
  // With rob at 0 only `refused` can have led here, which is why the first wording may speak of
  // the start URL.
  std::string what =
      rob == 0 ? "robots.txt disallows the start URL for " + f.agent + ", so the crawl read no page"
               : "robots.txt disallowed " + format_thousands(rob) + " URLs for " + f.agent;
  if (start_blocked) what += "; the start URL is one of them";
  Json evidence = Json::object();
  evidence["disallowed"] = rob;
  evidence["robots_url"] = setting_json(f.setting("robots_url"));
  evidence["robots_status"] = setting_json(f.setting("robots_status"));
  Json changes = Json::array();
  changes.push_back(change(
      "robots", "respect", "draft",
      "try a changed robots.txt saved in Robots.txt tester, without touching the live file"));
  changes.push_back(
      change("robots", "respect", "ignore",
             "only for a staging site of yours; the checks still judge the live file"));
  f.add("robots", what, evidence, changes, "New crawl › Scope and limits › robots.txt");
}

}  // namespace

// Single pass that remembers where the current run began. For 429, 200, 503, 429, 503 the run at
// position 0 sets best to 1, the 200 resets cur, and the run from position 2 grows to 3, giving
// (3, 2).
std::pair<std::int64_t, std::int64_t> runs(const std::vector<std::int64_t>& statuses) {
  std::int64_t best = 0, start = 0, cur = 0, cur_start = 0;
  for (std::size_t pos = 0; pos < statuses.size(); ++pos) {
    if (!is_slow(statuses[pos])) {
      cur = 0;
      continue;
    }
    if (cur == 0) cur_start = static_cast<std::int64_t>(pos);
    // The strict comparison keeps the earliest of equally long runs: 200, 429, 200, 503 gives (1,
    // 1), not (1, 3).
    if (++cur > best) {
      best = cur;
      start = cur_start;
    }
  }
  return {best, start};
}

// Problems are appended in call order, so this order is the one the answer shows. When no_answer()
// reports, f.status is empty, so rate_limited() and forbidden() find zero counts and return by
// themselves.
void add_access_problems(Facts& facts) {
  no_answer(facts);
  rate_limited(facts);
  forbidden(facts);
  robots(facts);
}

}  // namespace zelto::diagnose

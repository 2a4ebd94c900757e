// Server log analysis: naming the bot behind a request and proving that
// its address belongs to the bot's operator.
//
//   auto bot = classify(record.ua);          // ("Googlebot", "Google"), or nothing
//   if (bot && kept(bot->name)) ...          // one of KEEP, reported one by one
//   auto answers = rdns({{"66.249.66.1", {"Google"}}}, {});   // reverse, then forward
//   bool ok = by_dns(answers[0], "Google");
//
// A request counts for a bot only when its address is on the operator's
// published list (LISTS, read through the address lists module) or, when
// asked, when the operator's DNS name of the address points back to it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::logs {

// ----------------------------------------------------------------- bots

struct Bot {
  std::string name;       // display name, as reported
  std::string operator_;  // the company, the key of LISTS and DOMAINS
  bool operator==(const Bot&) const = default;
};

// The AI agents whose requests are reported one by one: user-agent token
// and the assistant it serves, in report order.
struct AiAgent {
  std::string_view token, label;
};
extern const std::vector<AiAgent> AI_AGENTS;

// The bot a user-agent text names: the first row of the bot table whose
// pattern is found anywhere in it (any case), else ("Other bot", "Other")
// when it holds bot, crawl, spider or slurp, else nothing.
std::optional<Bot> classify(std::string_view ua);

// The bots examined one by one, in report order: Googlebot, Bingbot, then
// the AI agents' tokens.
const std::vector<std::string>& keep();
bool kept(std::string_view name);
// A kept bot's short label ("Google Search", "ChatGPT training").
const std::string& who(std::string_view name);

// Memoises classify per distinct user-agent text, for a run over millions
// of records that name a few thousand agents. One thread.
class Classifier {
 public:
  const std::optional<Bot>& operator()(const std::string& ua);
  std::size_t distinct() const { return seen_.size(); }

 private:
  std::map<std::string, std::optional<Bot>, std::less<>> seen_;
};

// --------------------------------------------------------- verification

// The stored address lists whose networks count for each operator.
extern const std::map<std::string, std::vector<std::string>, std::less<>> LISTS;
// The crawler domains under which each DNS-checkable operator's reverse
// names lie (lower case, no trailing dot). Only Google and Microsoft.
extern const std::map<std::string, std::vector<std::string>, std::less<>> DOMAINS;

// The rule the result states: without reverse DNS, and with it.
extern const std::string_view HOW;
extern const std::string_view HOW_RDNS;

// Whether a reverse name lies in one of the operator's domains: equal to
// one, or ending with "." and one. Compared without regard to case.
bool in_domains(std::string_view name, std::string_view operator_name);

// One address to prove by DNS, with the operators whose bots used it.
struct DnsAsk {
  std::string address;
  std::vector<std::string> operators;
};

// What DNS said: the first reverse name (no trailing dot; "" when none)
// and whether its forward answer holds the same address.
struct DnsAnswer {
  std::string address;
  std::string name;
  bool confirmed = false;
};

struct DnsOptions {
  // "address" or "address:port" ("[v6]:port" for IPv6) of the resolver to
  // ask; empty: ZELTO_DNS_SERVER, else the system's.
  std::string server;
  int in_flight = 48;     // queries on the loop at once
  int timeout_ms = 2000;  // one wait for one answer
  int tries = 1;
};

// Reverse-then-forward lookups on one c-ares event loop. An address that
// is no IP address is never asked; a reverse name that is not a plain host
// name inside one of its operators' domains gets no forward query. Answers come
// in the order asked; a lookup that fails leaves its answer unconfirmed.
// Throws zelto::Error only when the resolver cannot be set up.
std::vector<DnsAnswer> rdns(const std::vector<DnsAsk>& asks, const DnsOptions& options = {});

// The verification rule: a confirmed answer whose name is in the
// operator's domains.
bool by_dns(const DnsAnswer& answer, std::string_view operator_name);

// ------------------------------------------------------------- analysis

// A time for people in the computer's zone, named: "Tuesday, March 5,
// 2024, 2:07 PM CST" in Chicago, short "Mar 5, 2024, 8:07 PM UTC" in UTC.
std::string time_words(double t, bool short_form = false);
// The calendar day of a time in the computer's zone, "2024-03-05".
std::string local_day(double t);
// Rounded to two decimals on the double's exact value, a half to even.
double round2(double value);

// Googlebot's revisit pace: {"pages", "first_half_days", "second_half_days"}
// over the paths holding 80% of its visits (ties in map order), or {} when
// there are no visits or no span. `visits_of` keeps first-visit order.
Json revisits(const std::vector<std::pair<std::string, std::vector<double>>>& visits_of,
              std::optional<double> first, std::optional<double> last);

struct AnalysisOptions {
  bool use_dns = false;
  DnsOptions dns;
  // Each progress line, as it is made; empty: printed and flushed.
  std::function<void(const std::string&)> say;
  // Asked as the records are read and before the addresses are verified:
  // true ends the analysis with Stopped (a crawl stopped in this step).
  std::function<bool()> stop;
};

// The analysis was asked to stop before its end: nothing was written.
struct Stopped : Error {
  using Error::Error;
};

// The server log analysis of one crawl: reads the run's crawl database,
// every record of `log`, names and verifies the bots, writes
// <run>/logs.json and returns the closing summary. Throws zelto::Error with
// a sentence when the crawl or the log cannot be read or no line of the log
// is in a format this reads; nothing is written then.
Json analyse(const std::filesystem::path& run, const std::filesystem::path& log,
             const AnalysisOptions& options = {});

}  // namespace zelto::logs

// The AI bot view of a stored crawl: a sample of its HTML pages asked
// again from this computer, once as an ordinary visitor and once with the
// published user agent of each AI agent of AGENTS, each answer judged
// ("Full page", "Refused", ...), robots.txt read anew and counted per agent
// over every HTML page, and the whole written to bot_view.json.
//
//   bridge -m zelto_botview RUN [--sample N] [--rps R]
//
// Every request goes through one Polite fetcher: starts at least 1/rps
// seconds apart, no redirect followed, every cookie refused, and the header
// X-Zelto-Simulation on each, so the site's logs can tell the test from the
// real bots. With ZELTO_LIVE exactly "1" each first-pass request prints a
// line "@BOT\tdone\ttotal\turl\twho\tstatus\tlabel\twords".
//
// bot_view.json is written to a temporary file beside it and renamed into
// place, so a reader never meets half a document.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/http.h"
#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::botview {

struct Agent {
  std::string token, assistant, role, user_agent;
};
struct RobotsOnly {
  std::string token, what;
};

extern const std::string LIVE;
extern const std::string COLLECT;
extern const std::vector<Agent> AGENTS;
extern const std::vector<RobotsOnly> ROBOTS_ONLY;
extern const std::vector<std::pair<std::string, std::string>> SIMULATION;
extern const std::string VISITOR_UA;
extern const std::vector<std::string> SKIP;
extern const std::string HOW;

// One GET at a time, paced, with the simulation header and no cookies.
class Polite {
 public:
  explicit Polite(double rps);
  // (status, visible words); (0, 0) when no answer came.
  std::pair<int, std::int64_t> get(const std::string& url, const std::string& ua);
  // The client every request goes through (the robots.txt fetch too): it
  // adds the default headers to each request and follows no redirect.
  http::Client& client() { return *client_; }

  double gap;
  double last = 0.0;
  std::vector<double> starts;
  // The monotonic clock and the sleep, replaceable in tests.
  std::function<double()> clock;
  std::function<void(double)> sleep;

 private:
  std::unique_ptr<http::Client> client_;
};

// The pages to ask, (address, followed inlinks), and every HTML page of the
// crawl that answered 200.
std::pair<std::vector<std::pair<std::string, std::int64_t>>, std::vector<std::string>> sample_pages(
    sql::Db& db, const std::optional<std::string>& start, std::size_t n);

// The visible words of a body: "\w+" runs in the text left once the SKIP
// elements are gone; 0 for anything that does not parse.
std::int64_t words(std::string_view body, std::string_view content_type = "");

// The label of a status code: "Full page", "Refused", "No response",
// "Stopped at a bot check", "Redirected" or "Error page".
std::string label_of(int code);

// The time text of the bot view, in the computer's zone and named:
// "Wednesday, December 16, 2026, 8:05 AM CST" on a computer in Chicago.
std::string time_text(double unix_seconds);

// What a run needs from outside, replaceable in tests.
struct RunHooks {
  std::function<void(Polite&)> on_fetcher;  // called once the fetcher exists
};

// The run over one run folder: bot_view.json written, the summary printed.
// Returns the document.
Json main(const std::filesystem::path& run, std::size_t n, double rps, const RunHooks& hooks = {});

}  // namespace zelto::botview

extern "C" int zelto_main(int argc, char** argv);

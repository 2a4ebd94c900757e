// The alert run and its command line, `bridge -m zelto_alerts PREV CUR
// [--watch FILE] [--webhook SRC]`: compares the two crawls, delivers the
// events, writes coverage.json and summary.json in CUR/alerts and prints
// the summary.
#include <cstdio>
#include <iostream>

#include "alerts.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/http.h"
#include "core/numbers.h"
#include "core/options.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"

namespace zelto::alerts {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUsage =
    "usage: zelto_alerts [-h] [--watch WATCH] [--webhook WEBHOOK] previous current";

// Counts by a member of each record, in order of first occurrence.
void tally(Json& into, const std::string& key) {
  // The first occurrence creates the count at 1 and later ones add to it, so events with the rules
  // inlinks, status, status give inlinks 1 and status 2.
  if (into.contains(key)) {
    into[key] = into[key].get<std::int64_t>() + 1;
  } else {
    into[key] = 1;
  }
}

// The webhook address from its source: "-" reads one line of standard
// input, "secret:NAME" an item of the secret store. A literal address would
// sit in the process list and in shell histories, so it is refused.
std::optional<std::string> webhook_from(const std::optional<std::string>& source) {
  // An empty source counts as no webhook at all, so the delivery gets no address instead of the
  // run failing.
  if (!source || source->empty()) return std::nullopt;
  if (*source == "-") {
    std::string line;
    std::getline(std::cin, line);
    line = strip(line);
    // Input that ends before any text leaves the line empty too, so a closed standard input and a
    // blank line end in the same error.
    if (line.empty()) {
      throw Error(
          "No webhook address came on standard input; send it as one line, or leave out "
          "--webhook.");
    }
    return line;
  }
  if (source->starts_with("secret:")) {
    // The 7 is the length of "secret:"; the rest is the item name, taken as it stands.
    std::string item = source->substr(7);
    auto value = secrets::secret_get(item);
    if (!value) {
      throw Error("The secret store holds no item \"" + item +
                  "\"; store the webhook address under that name first.");
    }
    return value;
  }
  // The message does not repeat the refused text, since that text may be the address itself.
  throw UsageError(
      "a webhook address is a secret and is not taken on the command line; give --webhook - "
      "and send the address on standard input, or --webhook secret:NAME for a stored item",
      std::string(kUsage));
}

// A crawl with no stored start setting is an error, while a start value without a host gives no
// site and the run goes on.
std::optional<std::string> site_of(checks::Crawl& C) {
  auto row = C.db.query_one("SELECT value FROM settings WHERE key='start'");
  if (!row) {
    throw Error("The current crawl " + C.run().string() +
                " has no start address; the alerts need a crawl that started.");
  }
  std::string host = ascii_lower(http::host_of((*row)[0].as_text()));
  if (host.empty()) return std::nullopt;
  return host;
}

// "watched" counts the entries of the list with repeats, whereas "coverage" counts coverage keys,
// where a repeated URL appears once.
Json summary_of(const std::vector<std::string>& watch, const Comparison& cmp,
                const Json& delivered) {
  Json by_rule = Json::object(), by_sev = Json::object(), cov = Json::object(),
       reasons = Json::object();
  for (const auto& e : cmp.events) {
    tally(by_rule, e["rule"].get<std::string>());
    tally(by_sev, e["severity"].get<std::string>());
  }
  for (const auto& [key, rec] : cmp.coverage.items()) {
    std::string state = rec["state"].get<std::string>();
    tally(cov, state);
    // Only not_comparable records carry a "reason", so the state has to be tested before the
    // reason is read.
    if (state == "not_comparable") tally(reasons, rec["reason"].get<std::string>());
  }
  Json s = Json::object();
  s["watched"] = watch.size();
  s["events"] = cmp.events.size();
  s["by_rule"] = by_rule;
  s["by_severity"] = by_sev;
  s["coverage"] = cov;
  s["not_comparable_reasons"] = reasons;
  for (const auto& [k, v] : delivered.items()) s[k] = v;
  return s;
}

int run(int argc, char** argv) {
  OptionParser p("zelto_alerts");
  p.positional("previous", "the previous run folder");
  p.positional("current", "the current run folder");
  p.option("--watch", "the watch-list file");
  p.option("--webhook", "where the webhook address comes from: - or secret:NAME");
  Options o = p.parse(argc, argv);
  // The webhook source is settled before either crawl is opened, so a refused address or a missing
  // secret ends the run before anything is compared or delivered.
  auto webhook = webhook_from(o.maybe("webhook"));
  auto watch = o.maybe("watch");
  if (watch && watch->empty()) watch.reset();
  Json summary = alert_run(o.get("previous"), o.get("current"), watch, webhook);
  std::string text = file_json(summary) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

std::string crawl_id_of(const fs::path& current) {
  fs::path norm = current.lexically_normal();
  // A path ending in a slash has an empty last part, so "runs/shop/" steps up to "runs/shop" and
  // gives "shop", the same id as without the slash.
  if (norm.filename().empty()) norm = norm.parent_path();
  return norm.filename().string();
}

Json alert_run(const fs::path& previous, const fs::path& current,
               const std::optional<std::string>& watch_file,
               const std::optional<std::string>& webhook) {
  double started = now();
  checks::Crawl P(previous);
  checks::Crawl C(current);
  std::vector<std::string> watch = watch_file ? read_watch_file(*watch_file) : default_watch(P);
  // Read before the comparison, so a current crawl that never started fails before any event is
  // made.
  auto site = site_of(C);
  Comparison cmp = compare(P, C, watch, crawl_id_of(current));
  fs::path out = current / "alerts";
  Json delivered = deliver(C, cmp.events, out, site, webhook);
  write_atomic(out / "coverage.json", file_json(cmp.coverage));
  Json summary = summary_of(watch, cmp, delivered);
  // Set after the delivery, so the seconds include the time spent on webhook posts.
  summary["seconds"] = round_half_even(now() - started, 1);
  write_atomic(out / "summary.json", file_json(summary));
  return summary;
}

}  // namespace zelto::alerts

extern "C" int zelto_main(int argc, char** argv) {
  return zelto::run_main("zelto_alerts", zelto::alerts::run, argc, argv);
}

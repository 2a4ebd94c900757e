// The group's tables, its run and the robots.txt rule summary.
#include <algorithm>

#include "audit/base/group.h"
#include "core/text.h"
#include "crawl/robots/robots.h"
#include "fetches.h"

namespace zelto::checks::fetches_group {

// Ties the group together: the tables, the run that calls the five sections, and the reduction of
// a robots.txt to comparable rule texts. run() reads the probes and the fetched mark once and
// lends that frame to four sections, while the fifth works from the crawl alone.
const Table EXPECT = {{"IN-008B", "Blocked External Resources"},
                      {"IN-087", "m-dot"},
                      {"IN-112", "host variant"},
                      {"TE-034", "User-triggered AI fetchers"},
                      {"TE-039", "IndexNow"}};

const Table SEVERITY = {{"IN-087", "review"}, {"TE-034", "review"}};

const std::vector<std::string> LIVE = {"ChatGPT-User", "Claude-User", "Perplexity-User"};

std::vector<Probe> Frame::rows(std::string_view purpose) const {
  std::vector<Probe> out;
  for (const Probe& p : probes)
    if (p.purpose == purpose) out.push_back(p);
  return out;
}

// "User-agent: A", "User-agent: B", "Disallow: /X" gives two texts, "user-agent a: disallow: /X"
// and the same for b. Paths keep their case.
std::set<std::string> rules(std::string_view txt) {
  std::set<std::string> out;
  std::vector<std::string> agents;
  bool in_rules = false;
  for (const std::string& raw : splitlines(robots::strip_bom(txt))) {
    std::string line = strip(raw.substr(0, raw.find('#')));
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = lower(strip(line.substr(0, colon)));
    std::string value = strip(line.substr(colon + 1));
    if (key == "user-agent") {
      // Consecutive user-agent lines share the rules that follow; one that comes after a rule
      // starts a new group.
      if (in_rules) agents.clear();
      agents.push_back(lower(value));
      in_rules = false;
    } else if (key == "allow" || key == "disallow" || key == "crawl-delay") {
      // An empty "Disallow:" restricts nothing and adds no text, but it still ends the run of
      // user-agent lines.
      if (!value.empty()) {
        // Rules ahead of the first user-agent line are filed under "*".
        for (const std::string& a : agents.empty() ? std::vector<std::string>{"*"} : agents) {
          out.insert("user-agent " + a + ": " + key + ": " + value);
        }
      }
      in_rules = true;
    }
  }
  return out;
}

Results run(Crawl& c) {
  Frame f;
  f.probes = c.probes();
  // The setting's presence counts, not its value: an empty one still shows that the extra requests
  // ran.
  f.fetched = c.settings().count("host_variants") > 0;
  Results out;
  out.emplace_back("IN-112", host_variants(c, f));
  out.emplace_back("IN-087", mobile_pages(c, f));
  out.emplace_back("TE-039", key_file(c, f));
  out.emplace_back("IN-008B", blocked_resources(c, f));
  out.emplace_back("TE-034", ai_fetchers(c));
  return out;
}

namespace {
const Group kGroup{EXPECT, SEVERITY, run};
}  // namespace

}  // namespace zelto::checks::fetches_group

ZELTO_CHECK_GROUP(zelto::checks::fetches_group::kGroup)
